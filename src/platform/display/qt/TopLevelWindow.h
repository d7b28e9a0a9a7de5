#pragma once
// One top-level window of the window system as a real window: its caption, icon and client size, its
// controls (Controls.h) at their rectangles, shown while the window system shows it, first placed centred
// on its owner (or on the screen). Its keys go back as the keys of a dialog: Enter, Esc, Tab, Alt+F4; the
// close box is the system menu's Close, and the system menu itself (with whatever the program appended)
// opens with Alt+Space or a right click on the window's face. Ctrl+C in a message box copies its caption,
// text and buttons, as Windows does.
//
// Made, updated and destroyed on the display's thread; it reads the window system and gives input, and
// never waits for a window's thread.

#include <memory>
#include <vector>

#include <QMenu>
#include <QWidget>

#include "platform/display/qt/Controls.h"
#include "platform/window/WindowState.h"

class QKeyEvent;

namespace platform::display::qt {

class TopLevelWindow : public QWidget {
public:
    explicit TopLevelWindow(HWND hwnd);
    ~TopLevelWindow() override;

    HWND Handle() const { return hwnd; }
    HWND Owner() const { return shown ? shown->owner : nullptr; }
    // The window system gives it input: it is enabled (a modal dialog disables its owner).
    bool TakesInput() const { return shown && shown->Enabled(); }

    // Shows the window and its controls as read now; `owner` is the owner's window, when it is shown here.
    void Update(const window::WindowState& state, const TopLevelWindow* owner);
    // Shows one control anew, as read now; false when it is no control of this window (any more).
    bool UpdateControl(HWND control);
    // The widget that shows the control; null for one that is not shown here.
    QWidget* ControlWidget(HWND control) const;
    HWND ControlOf(const QObject* widget) const;

    // A key pressed in the window or one of its controls, before the widget sees it: true when it was a key
    // of the dialog, given to the window system.
    bool DialogKey(const QKeyEvent& key);

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowWindowState(const window::WindowState& now, const window::WindowState* before);
    void ShowControls(const std::vector<HWND>& children);
    void ShowSystemMenu(const std::vector<window::MenuItem>& items);
    void ShowOrHide(bool visible, const TopLevelWindow* owner);
    void CopyMessageBox() const;

    HWND const hwnd;
    std::unique_ptr<window::WindowState> shown;
    // In child order.
    std::vector<std::unique_ptr<Control>> controls;
    std::unique_ptr<QMenu> systemMenu;
    bool placed = false;
};

} // namespace platform::display::qt
