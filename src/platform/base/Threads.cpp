/*
 * Runs each created thread on a detached std::thread and tracks it through a ThreadObject in the
 * kernel's handle table, with its ThreadState registered in the kernel. A new thread registers
 * itself, waits while its state is marked blocked, runs the routine without the lock, then runs
 * its exit actions. Only after that does it store the exit code, mark the object ended, wake its
 * waiters and tell the kernel it ended. ResumeThread counts down the suspend count kept in the
 * ThreadObject and calls Kernel::Resume when it reaches zero.
 */
#include "platform/base/Threads.h"

#include <thread>

#include "platform/base/Kernel.h"
#include "platform/base/WinError.h"

namespace platform::detail {
namespace {

// Signalled once the thread has ended; until then exitCode holds STILL_ACTIVE, so
// GetExitCodeThread on a running thread reports that.
class ThreadObject final : public KernelObject {
public:
    explicit ThreadObject(std::shared_ptr<ThreadState> state, DWORD suspendCount)
        : state(std::move(state)), suspendCount(suspendCount) {}

    bool IsSignalledFor(const ThreadState&) const override { return ended; }
    std::string Describe() const override {
        return "thread " + std::to_string(state->id) + (ended ? ", ended" : ", running");
    }

    const std::shared_ptr<ThreadState> state;
    DWORD suspendCount;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
};

// GetCurrentThread's pseudo handle, as on Windows.
HANDLE const currentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// A handle to another kind of object, such as an event, is rejected like an unknown handle.
std::shared_ptr<ThreadObject> FindThread(Kernel& kernel, HANDLE handle) {
    auto thread = std::dynamic_pointer_cast<ThreadObject>(kernel.Find(handle));
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return thread;
}

void RunThread(const std::shared_ptr<ThreadObject>& thread, LPTHREAD_START_ROUTINE routine,
               LPVOID parameter) {
    Kernel& kernel = Kernel::Get();
    {
        auto lock = kernel.Lock();
        kernel.ThreadStarted(thread->state);
        // The routine must not start while the kernel counts this thread as blocked, so the thread
        // sleeps on its own condition variable until the flag is cleared.
        thread->state->wake.wait(lock, [&] { return !thread->state->blocked; });
    }
    const DWORD exitCode = routine(parameter);
    // Exit actions run after the routine and before the object is marked ended, so a thread
    // waiting on this handle is released only after they have finished.
    Kernel::RunExitActions(*thread->state);
    auto lock = kernel.Lock();
    thread->exitCode = exitCode;
    thread->ended = true;
    // Waiters are woken before ThreadEnded, while the lock is still held, so the kernel never sees
    // the thread gone while its waiters still look blocked on it.
    kernel.SignalWaiters(*thread);
    kernel.ThreadEnded(*thread->state);
}

} // namespace
} // namespace platform::detail

using platform::detail::Kernel;
using platform::detail::ThreadObject;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, std::size_t, LPTHREAD_START_ROUTINE routine, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
    if (routine == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A suspended thread starts with a suspend count of 1, so one ResumeThread call releases it.
    const bool suspended = (creationFlags & CREATE_SUSPENDED) != 0;
    Kernel& kernel = Kernel::Get();
    auto lock = kernel.Lock();
    // The creator registers first, so that virtual time never sees a moment where the new thread exists
    // and nobody counts as running.
    kernel.Current();
    auto thread = std::make_shared<ThreadObject>(kernel.NewThread(suspended), suspended ? 1 : 0);
    if (threadId != nullptr) {
        *threadId = thread->state->id;
    }
    HANDLE const handle = kernel.Insert(thread);
    // The std::thread holds its own reference to the ThreadObject, so the object outlives
    // CloseHandle on the returned handle; detached, it is joined only through waits on that
    // handle.
    std::thread(platform::detail::RunThread, thread, routine, parameter).detach();
    return handle;
}

DWORD ResumeThread(HANDLE handle) {
    Kernel& kernel = Kernel::Get();
    auto lock = kernel.Lock();
    const auto thread = platform::detail::FindThread(kernel, handle);
    if (!thread) {
        return static_cast<DWORD>(-1);
    }
    const DWORD previous = thread->suspendCount;
    // A count that is already zero is left alone. For a thread created suspended, the first call
    // returns 1 and resumes it, and a second call returns 0.
    if (thread->suspendCount > 0 && --thread->suspendCount == 0) {
        kernel.Resume(*thread->state);
    }
    return previous;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    Kernel& kernel = Kernel::Get();
    auto lock = kernel.Lock();
    const auto thread = platform::detail::FindThread(kernel, handle);
    // A null exitCode pointer fails without setting a last error.
    if (!thread || exitCode == nullptr) {
        return FALSE;
    }
    *exitCode = thread->exitCode;
    return TRUE;
}

BOOL SetThreadDescription(HANDLE handle, LPCWSTR description) {
    Kernel& kernel = Kernel::Get();
    auto lock = kernel.Lock();
    // The pseudo handle is never in the handle table, so it is checked before the lookup.
    if (handle == platform::detail::currentThreadPseudoHandle) {
        kernel.Current().description = description;
        return TRUE;
    }
    const auto thread = platform::detail::FindThread(kernel, handle);
    if (!thread) {
        return FALSE;
    }
    thread->state->description = description;
    return TRUE;
}

HANDLE GetCurrentThread() {
    return platform::detail::currentThreadPseudoHandle;
}

DWORD GetCurrentThreadId() {
    Kernel& kernel = Kernel::Get();
    auto lock = kernel.Lock();
    return kernel.Current().id;
}

void platform::AtThreadExit(std::function<void()> action) {
    Kernel& kernel = Kernel::Get();
    platform::detail::ThreadState* thread = nullptr;
    {
        auto lock = kernel.Lock();
        // The lock is needed only to find or register the state; the push below runs without it
        // because only the owning thread touches exitActions.
        thread = &kernel.Current();
    }
    thread->exitActions.push_back(std::move(action));
}

void Sleep(DWORD milliseconds) {
    // A zero sleep only yields and never enters the kernel, so virtual time does not count the
    // thread as blocked.
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    Kernel& kernel = Kernel::Get();
    auto lock = kernel.Lock();
    // With no objects to wait for, only the timeout ends the wait, and on virtual time that moves
    // the clock instead of the wall clock.
    kernel.Wait(lock, {}, milliseconds, "Sleep");
}
