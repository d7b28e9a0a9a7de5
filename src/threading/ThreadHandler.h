#pragma once

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/base/Synchronization.h"
#include "platform/framework/CWinThread.h"
#include "platform/window/WinUser.h"
#include "threading/wruntime_error.h"

namespace Threading {

// A thread that sleeps until it is given work and then runs the queued calls one after another, in the
// order they were posted.
template <class Owner, class Arg>
class ThreadHandler {
public:
    // A member function of Owner taking one Arg, whatever it returns (nobody reads the result); may be null.
    using Function = std::function<void(Owner*, Arg)>;

    ThreadHandler();
    ThreadHandler(const ThreadHandler&) = delete;
    ThreadHandler& operator=(const ThreadHandler&) = delete;

    // Creates the thread suspended; the caller resumes it.
    virtual CWinThread* Start();
    virtual ~ThreadHandler();

    void Post(Function function, Owner* owner, Arg argument);

protected:
    static UINT ThreadProc(LPVOID handler);
    void ProcessQueue();

private:
    struct ThreadTask {
        Function function;
        Owner* owner;
        Arg argument;
    };

    std::unique_ptr<CWinThread> thread;
    HANDLE stopEvent;
    HANDLE workEvent;
    CRITICAL_SECTION lock;
    std::deque<ThreadTask> tasks;

public:
    // Written by the handler's thread, read by anyone.
    std::atomic<BOOL> busy = FALSE;
};

inline constexpr LPCWSTR unhandledExceptionText =
    L"Unhandled exception. Application termination is highly recommended.";

template <class Owner, class Arg>
ThreadHandler<Owner, Arg>::ThreadHandler()
    : stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      workEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    InitializeCriticalSection(&lock);
}

template <class Owner, class Arg>
CWinThread* ThreadHandler<Owner, Arg>::Start() {
    // A second thread would serve the same queue and could not be waited for: keep the one there is.
    if (thread) {
        return thread.get();
    }
    ResetEvent(stopEvent);
    CWinThread* const created = AfxBeginThread(ThreadProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (created != nullptr) {
        created->m_bAutoDelete = FALSE;
        thread.reset(created);
    }
    return created;
}

template <class Owner, class Arg>
ThreadHandler<Owner, Arg>::~ThreadHandler() {
    if (thread) {
        SetEvent(stopEvent);
        // A thread that was started but never resumed would otherwise never see the stop event.
        thread->ResumeThread();
        WaitForSingleObject(thread->m_hThread, INFINITE);
        thread.reset();
    }
    CloseHandle(stopEvent);
    CloseHandle(workEvent);
    DeleteCriticalSection(&lock);
}

template <class Owner, class Arg>
void ThreadHandler<Owner, Arg>::Post(Function function, Owner* owner, Arg argument) {
    EnterCriticalSection(&lock);
    tasks.push_back(ThreadTask{std::move(function), owner, argument});
    SetEvent(workEvent);
    LeaveCriticalSection(&lock);
}

template <class Owner, class Arg>
UINT ThreadHandler<Owner, Arg>::ThreadProc(LPVOID parameter) {
    auto* const handler = static_cast<ThreadHandler*>(parameter);
    const HANDLE events[] = {handler->stopEvent, handler->workEvent};
    for (;;) {
        switch (WaitForMultipleObjects(2, events, FALSE, INFINITE)) {
        case WAIT_OBJECT_0:
            return 0;
        case WAIT_OBJECT_0 + 1:
            handler->busy = TRUE;
            handler->ProcessQueue();
            handler->busy = FALSE;
            break;
        default:
            return static_cast<UINT>(-1);
        }
    }
}

template <class Owner, class Arg>
void ThreadHandler<Owner, Arg>::ProcessQueue() {
    EnterCriticalSection(&lock);
    while (!tasks.empty()) {
        const ThreadTask task = std::move(tasks.front());
        tasks.pop_front();
        LeaveCriticalSection(&lock);
        try {
            if (task.function) {
                task.function(task.owner, task.argument);
            }
        } catch (const CUsbController::wruntime_error&) {
            // A task abandoned on purpose: nothing to tell anyone.
        } catch (...) {
            MessageBoxW(nullptr, unhandledExceptionText, L"Error", MB_ICONERROR);
            return;
        }
        EnterCriticalSection(&lock);
    }
    ResetEvent(workEvent);
    LeaveCriticalSection(&lock);
}

} // namespace Threading
