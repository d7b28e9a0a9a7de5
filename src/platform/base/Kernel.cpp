#include "platform/base/Kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/base/TextConversion.h"

namespace platform::detail {
namespace {

// The calling thread's state. A plain pointer, so that platform calls made while the thread's own objects
// are being destroyed (static destructors at process exit) still find it or register anew.
thread_local ThreadState* current = nullptr;
thread_local bool registrationDestroyed = false;

// Takes a thread that was not created by the platform out of the scheduler again when it ends.
struct Registration {
    std::shared_ptr<ThreadState> state;

    ~Registration() {
        if (state && !state->exited) {
            Kernel::RunExitActions(*state);
            Kernel& kernel = Kernel::Get();
            auto lock = kernel.Lock();
            kernel.ThreadEnded(*state);
        }
        current = nullptr;
        registrationDestroyed = true;
    }
};

thread_local Registration registration;

} // namespace

Kernel& Kernel::Get() {
    // Never destroyed: detached platform threads may still finish their last call during process exit.
    static Kernel* const kernel = new Kernel;
    return *kernel;
}

Kernel::Kernel() : epoch(std::chrono::steady_clock::now()) {}

void Kernel::UseVirtualTime() {
    // Static initialisation may already have read the clock; virtual time goes on from there.
    virtualNow = Now();
    virtualTime = true;
    initialThread = &Current();
}

std::uint64_t Kernel::Now() const {
    if (virtualTime) {
        return virtualNow;
    }
    const auto elapsed = std::chrono::steady_clock::now() - epoch;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

ThreadState& Kernel::Current() {
    if (current == nullptr) {
        auto state = std::make_shared<ThreadState>();
        state->id = nextThreadId++;
        threads.emplace(state->id, state);
        ++running;
        current = state.get();
        // During the thread's last destructors nothing can take it out again: it stays registered.
        if (!registrationDestroyed) {
            registration.state = std::move(state);
        }
    }
    return *current;
}

std::shared_ptr<ThreadState> Kernel::NewThread(bool suspended) {
    auto state = std::make_shared<ThreadState>();
    state->id = nextThreadId++;
    threads.emplace(state->id, state);
    if (suspended) {
        state->blocked = true;
        state->call = "CreateThread (suspended, not resumed yet)";
        blocked.insert(state.get());
    } else {
        ++running;
    }
    return state;
}

void Kernel::ThreadStarted(const std::shared_ptr<ThreadState>& thread) {
    current = thread.get();
    registration.state = thread;
}

void Kernel::Resume(ThreadState& thread) {
    Wake(thread);
}

void Kernel::RunExitActions(ThreadState& thread) {
    while (!thread.exitActions.empty()) {
        const std::function<void()> action = std::move(thread.exitActions.back());
        thread.exitActions.pop_back();
        action();
    }
}

void Kernel::ThreadEnded(ThreadState& thread) {
    thread.exited = true;
    initialThreadEnded = initialThreadEnded || &thread == initialThread;
    --running;
    threads.erase(thread.id);
    AdvanceIfAllBlocked();
}

HANDLE Kernel::Insert(std::shared_ptr<KernelObject> object) {
    // Handle values are never reused, so a stale handle fails instead of reaching a newer object.
    auto* handle = reinterpret_cast<HANDLE>(nextHandle);
    nextHandle += 4;
    handles.emplace(handle, std::move(object));
    return handle;
}

std::shared_ptr<KernelObject> Kernel::Find(HANDLE handle) const {
    const auto found = handles.find(handle);
    return found == handles.end() ? nullptr : found->second;
}

std::shared_ptr<KernelObject> Kernel::Erase(HANDLE handle) {
    const auto found = handles.find(handle);
    if (found == handles.end()) {
        return nullptr;
    }
    std::shared_ptr<KernelObject> object = std::move(found->second);
    handles.erase(found);
    return object;
}

DWORD Kernel::Wait(std::unique_lock<std::mutex>& lock, std::span<KernelObject* const> objects,
                   DWORD milliseconds, const char* call) {
    ThreadState& self = Current();
    std::optional<std::uint64_t> deadline;
    if (milliseconds != INFINITE) {
        deadline = Now() + milliseconds;
    }
    for (;;) {
        for (std::size_t index = 0; index < objects.size(); ++index) {
            if (objects[index]->IsSignalledFor(self)) {
                objects[index]->Acquire(self);
                return WAIT_OBJECT_0 + static_cast<DWORD>(index);
            }
        }
        if (deadline && Now() >= *deadline) {
            return WAIT_TIMEOUT;
        }
        for (KernelObject* object : objects) {
            object->waiters.push_back(&self);
        }
        self.deadline = deadline;
        self.satisfied.reset();
        self.call = call;
        self.objects = objects;
        Block(lock, self);
        self.objects = {};
        for (KernelObject* object : objects) {
            std::erase(object->waiters, &self);
        }
        if (self.satisfied) {
            return WAIT_OBJECT_0 + *self.satisfied;
        }
    }
}

void Kernel::SignalWaiters(KernelObject& object) {
    const std::vector<ThreadState*> waiters = object.waiters;
    for (ThreadState* waiter : waiters) {
        if (!waiter->blocked) {
            continue;
        }
        for (std::size_t index = 0; index < waiter->objects.size(); ++index) {
            KernelObject* const candidate = waiter->objects[index];
            if (candidate->IsSignalledFor(*waiter)) {
                candidate->Acquire(*waiter);
                waiter->satisfied = static_cast<DWORD>(index);
                Wake(*waiter);
                break;
            }
        }
    }
}

void Kernel::Block(std::unique_lock<std::mutex>& lock, ThreadState& self) {
    self.blocked = true;
    self.woken = false;
    --running;
    blocked.insert(&self);
    AdvanceIfAllBlocked();
    if (virtualTime || !self.deadline) {
        self.wake.wait(lock, [&] { return self.woken; });
        return;
    }
    const auto until = epoch + std::chrono::milliseconds(*self.deadline);
    if (!self.wake.wait_until(lock, until, [&] { return self.woken; })) {
        Unblock(self);
    }
}

void Kernel::Wake(ThreadState& thread) {
    if (!thread.blocked) {
        return;
    }
    Unblock(thread);
    thread.woken = true;
    thread.wake.notify_one();
}

void Kernel::Unblock(ThreadState& thread) {
    thread.blocked = false;
    ++running;
    blocked.erase(&thread);
}

void Kernel::AdvanceIfAllBlocked() {
    if (!virtualTime || initialThreadEnded || running > 0 || blocked.empty()) {
        return;
    }
    std::optional<std::uint64_t> next;
    for (const ThreadState* thread : blocked) {
        if (thread->deadline && (!next || *thread->deadline < *next)) {
            next = thread->deadline;
        }
    }
    if (!next) {
        ReportDeadlock();
    }
    virtualNow = std::max(virtualNow, *next);
    const std::vector<ThreadState*> sleepers(blocked.begin(), blocked.end());
    for (ThreadState* thread : sleepers) {
        if (thread->deadline && *thread->deadline <= virtualNow) {
            Wake(*thread);
        }
    }
}

void Kernel::ReportDeadlock() const {
    std::ostringstream report;
    report << "Deadlock at platform time " << virtualNow
           << " ms: every platform thread is blocked and none waits with a time-out\n";
    for (const auto& [id, thread] : threads) {
        report << "  thread " << id;
        if (!thread->description.empty()) {
            report << " \"" << WideToAnsi(thread->description) << '"';
        }
        report << ": " << (thread->call ? thread->call : "?");
        for (const KernelObject* object : thread->objects) {
            report << " [" << object->Describe() << ']';
        }
        report << '\n';
    }
    const std::string text = report.str();
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    std::abort();
}

} // namespace platform::detail
