#pragma once
// The platform clock. The program runs on real time; tests run on virtual time, a clock that stands still
// while any platform thread runs and jumps to the nearest deadline as soon as every platform thread is
// blocked. When every thread is blocked and none has a deadline, nothing can ever happen again: the
// process prints a report of what each thread waits for and aborts, instead of hanging.

#include "platform/base/WinTypes.h"

namespace platform {

// Switches the process to virtual time, before any thread but the calling one takes part.
void UseVirtualTime();
bool IsVirtualTime();

} // namespace platform

// Milliseconds since the platform clock started.
ULONGLONG GetTickCount64();
DWORD GetTickCount();
