#pragma once
// The window view: every window of the window system as a real window on the desktop, drawn by Qt 6
// Widgets on a thread of its own (Mirror.h, TopLevelWindow.h, Controls.h), and what the user does to them
// given back as input (Input.h). Qt runs on that thread only; the window system's notifications just wake
// it (ChangeQueue.h).
//
// - Made on any thread, once in the life of a process: Qt keeps the thread it first ran on as its main
//   thread and cannot start again on another. Starts the display's thread and waits until Qt has connected
//   to the display server (or failed to), then attaches itself as the window system's display; the windows
//   that exist already are shown at once. Throws NoWindows, attached to nothing, when Qt finds no display
//   server to open a window on; std::logic_error when Qt has been started in the process before;
//   std::system_error when the system gives it no thread.
// - Destroyed on any thread but its own: detaches, ends Qt's event loop and waits for the thread, whose
//   windows close.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/base/WinTypes.h"

namespace platform::display::qt {

class ChangeQueue;
class Mirror;

// Qt could not open a window: what() says why, in one line.
class NoWindows : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class QtDisplay {
public:
    QtDisplay();
    QtDisplay(const QtDisplay&) = delete;
    QtDisplay& operator=(const QtDisplay&) = delete;
    ~QtDisplay();

    // Runs the action on the display's thread once the view shows every change of window state made
    // before the call: for tests, which click and look at the widgets themselves. Any thread but the
    // display's own; blocks until the action has run.
    void OnDisplayThread(const std::function<void(Mirror&)>& action);
    // From now on `observer` is told on the display's thread of each control whose widget has painted a
    // change (Mirror::SetShownObserver); null stops it. Blocks as OnDisplayThread does.
    void ObserveShown(std::function<void(HWND)> observer);
    // The CPU time the display's thread has used so far; zero when the system cannot tell. Any thread but
    // the display's; blocks as OnDisplayThread does.
    std::chrono::nanoseconds ThreadCpuTime();

private:
    void Run(std::promise<void>& started, std::string platforms);

    const std::shared_ptr<ChangeQueue> changes;
    std::mutex mutex;
    // The display's thread's own, while its event loop runs; guarded by `mutex`.
    Mirror* mirror = nullptr;
    std::thread thread;
};

} // namespace platform::display::qt
