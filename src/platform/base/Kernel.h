#pragma once
// The machinery behind the platform's threads, events, critical sections and waits. One lock guards all
// of it, so that the scheduler always knows, consistently, which platform threads are running and which
// are blocked: that is what lets virtual time jump exactly when nothing can run any more.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/WinTypes.h"

namespace platform::detail {

class KernelObject;

struct ThreadState {
    DWORD id = 0;
    std::wstring description;
    std::condition_variable wake;
    bool blocked = false;
    bool woken = false;
    bool exited = false;
    std::optional<std::uint64_t> deadline;
    // The index of the object that a signal handed to the blocked thread, which then owns its effect.
    std::optional<DWORD> satisfied;
    // What the thread is blocked in, for the deadlock report and for handing signals over.
    const char* call = nullptr;
    std::span<KernelObject* const> objects;
    // Touched only by the thread itself.
    std::vector<std::function<void()>> exitActions;
};

class KernelObject {
public:
    virtual ~KernelObject() = default;
    virtual bool IsSignalledFor(const ThreadState& waiter) const = 0;
    // Called for the one object that satisfied a wait: auto-reset events reset, sections are taken.
    virtual void Acquire(ThreadState& waiter) { (void)waiter; }
    virtual std::string Describe() const = 0;

    std::vector<ThreadState*> waiters;
};

class Kernel {
public:
    static Kernel& Get();

    std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex); }

    // Everything below requires the lock.
    void UseVirtualTime();
    bool IsVirtualTime() const { return virtualTime; }
    std::uint64_t Now() const;

    ThreadState& Current();
    std::shared_ptr<ThreadState> NewThread(bool suspended);
    void ThreadStarted(const std::shared_ptr<ThreadState>& thread);
    void Resume(ThreadState& thread);
    void ThreadEnded(ThreadState& thread);
    // Runs the thread's exit actions; must be called on that thread without the lock.
    static void RunExitActions(ThreadState& thread);

    HANDLE Insert(std::shared_ptr<KernelObject> object);
    std::shared_ptr<KernelObject> Find(HANDLE handle) const;
    // The object, or null for a handle that is not one; the caller lets go of it after the lock, so that
    // its destructor may make platform calls.
    std::shared_ptr<KernelObject> Erase(HANDLE handle);

    // Returns WAIT_OBJECT_0 + index of the first signalled object, or WAIT_TIMEOUT. A signal is handed to
    // the waiters at the moment it is given, first come first served, as Windows does: a second SetEvent of
    // an automatic event releases a second waiter, and a ResetEvent cannot take back a release.
    DWORD Wait(std::unique_lock<std::mutex>& lock, std::span<KernelObject* const> objects, DWORD milliseconds,
               const char* call);
    void SignalWaiters(KernelObject& object);

private:
    Kernel();

    void Block(std::unique_lock<std::mutex>& lock, ThreadState& self);
    void Wake(ThreadState& thread);
    void Unblock(ThreadState& thread);
    void AdvanceIfAllBlocked();
    [[noreturn]] void ReportDeadlock() const;

    std::mutex mutex;
    bool virtualTime = false;
    // Once the thread that switched to virtual time has ended, the process is exiting: threads still blocked
    // then are not a deadlock.
    const ThreadState* initialThread = nullptr;
    bool initialThreadEnded = false;
    std::uint64_t virtualNow = 0;
    const std::chrono::steady_clock::time_point epoch;

    DWORD nextThreadId = 1;
    int running = 0;
    std::set<ThreadState*> blocked;
    std::map<DWORD, std::shared_ptr<ThreadState>> threads;

    std::uintptr_t nextHandle = 4;
    std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> handles;
};

} // namespace platform::detail
