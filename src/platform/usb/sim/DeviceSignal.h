#pragma once
// A manual-reset signal for the threads that wait on one simulated device. Unlike an event it has no
// handle, so it can be let go anywhere, also while the platform's own lock is held (a device file closed
// by CloseHandle).

#include <memory>

#include "platform/base/WinTypes.h"

namespace platform::usb {

class DeviceSignal {
public:
    DeviceSignal();

    void Set();
    void Reset();
    // Returns when the signal is set or after `milliseconds` (INFINITE: no limit), whichever comes first.
    // `call` names the wait in a deadlock report.
    void Wait(DWORD milliseconds, const char* call);

private:
    class Object;
    std::shared_ptr<Object> object;
};

} // namespace platform::usb
