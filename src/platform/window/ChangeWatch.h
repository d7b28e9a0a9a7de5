#pragma once

#include "platform/base/WinTypes.h"

namespace platform::window {

// Lets a thread wait for the window system to change, instead of polling: the event is signalled after
// every change of window state (the changes a display is told of) from the watch's creation until its
// destruction. It is an auto-reset event: a wait that returns consumed every change made before it.
class ChangeWatch {
public:
    ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;
    ~ChangeWatch();

    HANDLE Event() const { return event; }

private:
    HANDLE const event;
};

} // namespace platform::window
