#pragma once
// The window view's picture of the window system: a real window (TopLevelWindow.h) for every top-level
// window that exists, kept as the window system changes (ChangeQueue.h) and forgotten once QueryWindow no
// longer knows it. It also stands between the user and the windows, as Windows does: a window that the
// window system disables (a modal dialog's owner) takes no input at all, and a click on it brings its
// modal dialog to the front instead.
//
// Made, used and destroyed on the display's thread, after its QApplication and before that is gone. It
// reads the window system and gives input; it never waits for a window's thread and never runs the
// program's code.

#include <functional>
#include <memory>
#include <vector>

#include <QObject>

#include "platform/display/qt/ChangeQueue.h"
#include "platform/display/qt/TopLevelWindow.h"

namespace platform::display::qt {

class Mirror : public QObject {
public:
    explicit Mirror(std::shared_ptr<ChangeQueue> changes);
    ~Mirror() override;
    Mirror(const Mirror&) = delete;
    Mirror& operator=(const Mirror&) = delete;

    // Shows what changed since the last refresh; with `everything`, reads every window again whatever was
    // reported, so that the view shows at least every change made before the call.
    void Refresh(bool everything = false);

    // The real window of a top-level window, or the widget of a control; null for one not shown here.
    QWidget* WidgetOf(HWND hwnd) const;

    // Told, on the display's thread, of each control whose widget painted after it showed a change. Null:
    // nobody is told, and nothing is noted.
    void SetShownObserver(std::function<void(HWND)> observer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadEverything();
    // False when the change needs every window read again.
    bool ShowChange(HWND hwnd);
    TopLevelWindow* Find(HWND topLevel) const;
    TopLevelWindow* Holding(HWND control) const;
    TopLevelWindow* WindowOf(const QObject* object) const;
    bool FilterInput(const QObject* watched, QEvent& event);
    void BringModalToFront(const TopLevelWindow& owner);
    void NotePainted(const QObject* painted);

    const std::shared_ptr<ChangeQueue> changes;
    // In the order of creation, so that an owner comes before what it owns.
    std::vector<std::unique_ptr<TopLevelWindow>> windows;
    std::function<void(HWND)> shownObserver;
    // The windows whose change has not painted yet, while there is an observer.
    std::vector<HWND> awaitingPaint;
};

} // namespace platform::display::qt
