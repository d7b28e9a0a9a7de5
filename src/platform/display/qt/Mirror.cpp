/*
 * Keeps a list of real windows in step with the window system and filters every event of the
 * application. Refresh drains the change queue and shows each changed handle by updating only its
 * window or control. A structural change, an unseen window or a failed update falls back to
 * ReadEverything, which rebuilds the list from TopLevelWindows and moves over the windows it
 * already has. As the filter, it swallows input to windows that take none and passes key presses
 * to the window. While an observer is set, it also matches paint events to the handles whose
 * change is still awaited.
 */
#include "platform/display/qt/Mirror.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include <QApplication>
#include <QKeyEvent>

namespace platform::display::qt {
namespace {

// Events not listed here are never blocked as input.
bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace

Mirror::Mirror(std::shared_ptr<ChangeQueue> queue) : changes(std::move(queue)) {
    // The filter is on the application, so it sees each widget's events before the widget does.
    // The destructor removes it, so no event reaches a destroyed filter.
    QApplication::instance()->installEventFilter(this);
}

Mirror::~Mirror() {
    QApplication::instance()->removeEventFilter(this);
}

void Mirror::Refresh(bool everything) {
    const ChangeQueue::Changes taken = changes->Take();
    // Awaited before they are shown: some widgets paint at once as they take a change.
    if (shownObserver) {
        // A handle that is already awaited is not added again, so one paint clears it however many
        // changes came before.
        std::ranges::copy_if(taken.windows, std::back_inserter(awaitingPaint), [this](HWND hwnd) {
            return std::ranges::find(awaitingPaint, hwnd) == awaitingPaint.end();
        });
    }
    // all_of stops at the first change that fails and leaves the rest unshown; ReadEverything then
    // covers them. `everything` or a structural change skips the updates one by one.
    if (everything || taken.structure ||
        !std::ranges::all_of(taken.windows, [this](HWND hwnd) { return ShowChange(hwnd); })) {
        ReadEverything();
    }
}

bool Mirror::ShowChange(HWND hwnd) {
    if (TopLevelWindow* const window = Find(hwnd)) {
        const auto state = window::QueryWindow(hwnd);
        if (!state) {
            return false;
        }
        // The owner is looked up in the list as it stands; the lookup gives null when there is no
        // owner or it is not shown.
        window->Update(*state, Find(state->owner));
        return true;
    }
    if (TopLevelWindow* const window = Holding(hwnd)) {
        // Holding asks every window for the control, so each control change costs one pass over
        // all windows.
        return window->UpdateControl(hwnd);
    }
    // Never shown here: a window destroyed before the view saw it needs nothing, a new one all windows read.
    const auto state = window::QueryWindow(hwnd);
    // Gives true when the window is gone, or when its parent is not shown either. A new top-level
    // window (no parent) or a new control of a shown window gives false, so that everything is
    // read again.
    return !state || (state->parent != nullptr && Find(state->parent) == nullptr);
}

void Mirror::ReadEverything() {
    std::vector<std::unique_ptr<TopLevelWindow>> next;
    std::vector<window::WindowState> states;
    for (HWND hwnd : window::TopLevelWindows()) {
        auto state = window::QueryWindow(hwnd);
        if (!state) {
            continue;
        }
        // Windows already taken over are null here.
        const auto known = std::ranges::find_if(
            windows, [hwnd](const auto& window) { return window && window->Handle() == hwnd; });
        // A window already shown moves into the new list with its widgets; a new handle gets a new
        // TopLevelWindow. Whatever stays in the old list is destroyed when the list is replaced.
        next.push_back(known != windows.end() ? std::move(*known) : std::make_unique<TopLevelWindow>(hwnd));
        states.push_back(std::move(*state));
    }
    windows = std::move(next);
    // States are applied only once the whole list is in place, so Find reaches an owner wherever
    // it stands in the list.
    for (std::size_t index = 0; index < windows.size(); ++index) {
        windows[index]->Update(states[index], Find(states[index].owner));
    }
}

TopLevelWindow* Mirror::Find(HWND topLevel) const {
    const auto known = std::ranges::find(windows, topLevel, &TopLevelWindow::Handle);
    // A null handle never matches, so a window with no owner gets null.
    return known != windows.end() && topLevel != nullptr ? known->get() : nullptr;
}

TopLevelWindow* Mirror::Holding(HWND control) const {
    const auto holding = std::ranges::find_if(
        windows, [control](const auto& window) { return window->ControlWidget(control) != nullptr; });
    return holding != windows.end() ? holding->get() : nullptr;
}

TopLevelWindow* Mirror::WindowOf(const QObject* object) const {
    const auto* const widget = qobject_cast<const QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    const QWidget* const window = widget->window();
    // The top-level widget is compared by address with the TopLevelWindow objects themselves,
    // which are those widgets.
    const auto known =
        std::ranges::find_if(windows, [window](const auto& mirrored) { return mirrored.get() == window; });
    return known != windows.end() ? known->get() : nullptr;
}

QWidget* Mirror::WidgetOf(HWND hwnd) const {
    if (TopLevelWindow* const window = Find(hwnd)) {
        return window;
    }
    const TopLevelWindow* const window = Holding(hwnd);
    return window != nullptr ? window->ControlWidget(hwnd) : nullptr;
}

void Mirror::SetShownObserver(std::function<void(HWND)> observer) {
    shownObserver = std::move(observer);
    awaitingPaint.clear();
}

bool Mirror::eventFilter(QObject* watched, QEvent* event) {
    // Paint events are only noted and never blocked. The lookup is skipped while nothing is
    // awaited.
    if (event->type() == QEvent::Paint && !awaitingPaint.empty()) {
        NotePainted(watched);
        return false;
    }
    return IsInput(event->type()) && FilterInput(watched, *event);
}

bool Mirror::FilterInput(const QObject* watched, QEvent& event) {
    TopLevelWindow* const window = WindowOf(watched);
    if (window == nullptr) {
        return false;
    }
    // A window that takes no input swallows every input event, and a press on it also raises its
    // modal window.
    if (!window->TakesInput()) {
        if (event.type() == QEvent::MouseButtonPress) {
            BringModalToFront(*window);
        }
        return true;
    }
    // Of the other input, only a key press is taken, and only when DialogKey reports that it used
    // the key.
    return event.type() == QEvent::KeyPress && window->DialogKey(static_cast<const QKeyEvent&>(event));
}

void Mirror::BringModalToFront(const TopLevelWindow& owner) {
    // The search starts from the newest window, so the most recently created visible window that
    // this one owns and that takes input comes forward.
    const auto modal = std::ranges::find_if(windows.rbegin(), windows.rend(), [&owner](const auto& window) {
        return window->Owner() == owner.Handle() && window->isVisible() && window->TakesInput();
    });
    if (modal != windows.rend()) {
        (*modal)->raise();
        (*modal)->activateWindow();
    }
}

void Mirror::NotePainted(const QObject* painted) {
    const auto* const widget = qobject_cast<const QWidget*>(painted);
    // A scrolling view paints on its viewport, a child of its own.
    const auto awaited = std::ranges::find_if(awaitingPaint, [this, widget](HWND hwnd) {
        const QWidget* const shown = WidgetOf(hwnd);
        // The first awaited handle whose widget is the painted widget or contains it is taken. A
        // paint that matches none changes nothing.
        return shown != nullptr && widget != nullptr && (shown == widget || shown->isAncestorOf(widget));
    });
    if (awaited == awaitingPaint.end()) {
        return;
    }
    const HWND hwnd = *awaited;
    // The handle is removed before the observer is called, so each change is reported once, even
    // if the observer causes another paint.
    awaitingPaint.erase(awaited);
    shownObserver(hwnd);
}

} // namespace platform::display::qt
