#pragma once
// What the window system tells the window view: which windows changed since the view last looked. The
// window system calls WindowChanged on any thread, possibly several at once; it records the window and
// wakes the view's thread once until that thread takes what was recorded, and never waits for it.

#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/window/Display.h"

namespace platform::display::qt {

class ChangeQueue : public window::Display {
public:
    struct Changes {
        // Each window once, in the order its first change came.
        std::vector<HWND> windows;
        // A window was created or destroyed, shown or hidden, or got another owner or id: the set of windows
        // the view shows may differ.
        bool structure = false;
    };

    // What wakes the view's thread: called under the queue's lock (so it must not block, nor call back),
    // at the first change after each Take. Null: nobody is woken any more. Any thread.
    void SetWake(std::function<void()> wake);
    // Any thread; never blocks but on the queue's own short lock.
    void WindowChanged(HWND hwnd, window::WindowChange change) override;
    // What changed since the last call. The view's thread.
    Changes Take();

private:
    std::mutex mutex;
    std::function<void()> wake;
    Changes pending;
    std::unordered_set<HWND> recorded;
    bool woken = false;
};

} // namespace platform::display::qt
