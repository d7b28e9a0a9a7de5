#pragma once
// The controls of a mirrored window, each shown by the Qt widget that shows it best at its rectangle:
// static text (a link when it tells its parent of clicks) and pictures as labels, push buttons, check
// boxes, read-only edits as plain text views, drop-down lists as combo boxes and progress bars. A widget
// shows what the window system holds and nothing else: what the user does to it goes back as input
// (Input.h), and the widget changes only once the window system has changed.
//
// Made, updated and destroyed on the display's thread, which owns the widgets.

#include <memory>

#include <QWidget>

#include "platform/window/WindowState.h"

namespace platform::display::qt {

enum class WidgetKind { Label, Picture, PushButton, CheckBox, Edit, DropDownList, ProgressBar };

WidgetKind KindOf(const window::WindowState& control);

class Control {
public:
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    HWND Handle() const { return hwnd; }
    WidgetKind Kind() const { return kind; }
    QWidget& Widget() const { return *widget; }
    // Shows the control as read now; only what differs from the last state shown is touched.
    void Update(const window::WindowState& state);

protected:
    Control(HWND hwnd, WidgetKind kind, std::unique_ptr<QWidget> widget);

    // What the kind shows beyond rectangle, state, visibility, font and focus; `before` is null the first
    // time.
    virtual void Show(const window::WindowState& now, const window::WindowState* before) = 0;

private:
    void ShowCommon(const window::WindowState& now, const window::WindowState* before);

    HWND const hwnd;
    WidgetKind const kind;
    // Also a child of the window's widget, which lays it out and paints it; destroyed with the control,
    // before the window's widget.
    const std::unique_ptr<QWidget> widget;
    std::unique_ptr<window::WindowState> shown;
};

// The control's widget, a child of `parent`, showing the state.
std::unique_ptr<Control> MakeControl(const window::WindowState& state, QWidget& parent);

} // namespace platform::display::qt
