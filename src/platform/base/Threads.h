#pragma once
// Threads with the Windows calls' shapes. Every thread that takes part in virtual time must be created
// here (or be the thread that first calls into the platform), so that the clock knows when all of them
// are blocked.

#include <cstddef>
#include <functional>

#include "platform/base/Synchronization.h"
#include "platform/base/WinTypes.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

// The thread object is signalled when the thread has ended; its exit code is the routine's result.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, std::size_t stackSize, LPTHREAD_START_ROUTINE routine,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// Returns the previous suspend count, or (DWORD)-1 for a handle that is not a thread.
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// The name that deadlock reports show for the thread.
BOOL SetThreadDescription(HANDLE thread, LPCWSTR description);
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();

void Sleep(DWORD milliseconds);

namespace platform {

// Runs the action on the calling thread when it ends, after its routine has returned and before anyone
// waiting for the thread is released, so that what the thread owned is gone by then. Actions run in the
// reverse order of registration.
void AtThreadExit(std::function<void()> action);

} // namespace platform
