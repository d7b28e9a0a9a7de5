/*
 * Builds events and critical sections as kernel objects and sends every wait through Kernel::Wait
 * under the one kernel lock. Events sit in the handle table; a critical section's object sits in
 * its CRITICAL_SECTION and never gets a handle. Setting an event or fully leaving a section calls
 * SignalWaiters while the lock is held. Shared pointers keep an object alive for threads blocked
 * on it when another thread closes or deletes it.
 */
#include "platform/base/Synchronization.h"

#include <vector>

#include "platform/base/CriticalSectionObject.h"
#include "platform/base/Kernel.h"
#include "platform/base/WinError.h"

namespace platform::detail {
namespace {

// The signalled flag alone decides; an auto-reset event clears it in Acquire, so each signal lets
// one waiter through, while a manual-reset event stays signalled for all of them.
class EventObject final : public KernelObject {
public:
    EventObject(bool manualReset, bool signalled) : manualReset(manualReset), signalled(signalled) {}

    bool IsSignalledFor(const ThreadState&) const override { return signalled; }
    void Acquire(ThreadState&) override {
        if (!manualReset) {
            signalled = false;
        }
    }
    std::string Describe() const override {
        return std::string(manualReset ? "manual-reset" : "auto-reset") + " event, " +
               (signalled ? "signalled" : "not signalled");
    }

    const bool manualReset;
    bool signalled;
};

// The cast fails for a handle to any other kind of object, such as a thread, so SetEvent and
// ResetEvent reject it with ERROR_INVALID_HANDLE just as they reject an unknown handle.
std::shared_ptr<EventObject> FindEvent(Kernel& kernel, HANDLE handle) {
    auto event = std::dynamic_pointer_cast<EventObject>(kernel.Find(handle));
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return event;
}

} // namespace

std::string CriticalSectionObject::Describe() const {
    return owner ? "critical section held by thread " + std::to_string(owner->id) : "free critical section";
}

// Only the owner's call counts: a section entered twice has recursion 2, so the first leave takes
// it to 1 and returns false, and the second frees it and returns true. A call from any other
// thread changes nothing and returns false.
bool CriticalSectionObject::Release(const ThreadState& caller) {
    if (owner == &caller && --recursion == 0) {
        owner = nullptr;
        return true;
    }
    return false;
}

} // namespace platform::detail

using platform::detail::CriticalSectionObject;
using platform::detail::EventObject;
using platform::detail::Kernel;
using platform::detail::KernelObject;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    // The name is checked before the lock is taken; the security attributes are ignored.
    if (name != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Kernel& kernel = Kernel::Get();
    auto lock = kernel.Lock();
    return kernel.Insert(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
    Kernel& kernel = Kernel::Get();
    auto lock = kernel.Lock();
    const auto object = platform::detail::FindEvent(kernel, event);
    if (!object) {
        return FALSE;
    }
    // The flag is set before SignalWaiters runs, so the waiters it checks see the event as
    // signalled.
    object->signalled = true;
    kernel.SignalWaiters(*object);
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    Kernel& kernel = Kernel::Get();
    auto lock = kernel.Lock();
    const auto object = platform::detail::FindEvent(kernel, event);
    if (!object) {
        return FALSE;
    }
    // No waiter is touched: clearing the flag only affects waits that look at the event later.
    object->signalled = false;
    return TRUE;
}

BOOL CloseHandle(HANDLE object) {
    Kernel& kernel = Kernel::Get();
    std::shared_ptr<KernelObject> closed;
    {
        auto lock = kernel.Lock();
        // Only the handle-table entry is removed under the lock; the returned pointer is dropped
        // after the block ends, once the lock is free.
        closed = kernel.Erase(object);
    }
    if (!closed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
    // Waiting for all objects is not supported and fails like any other bad argument.
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || objects == nullptr || waitAll != FALSE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // The shared pointers keep the objects alive even if another thread closes a handle meanwhile; they
    // are declared before the lock so that an object closed during the wait goes only after the lock.
    std::vector<std::shared_ptr<KernelObject>> owners;
    std::vector<KernelObject*> waitables;
    Kernel& kernel = Kernel::Get();
    auto lock = kernel.Lock();
    // One unknown handle fails the whole call before anything blocks. The list keeps the caller's
    // order, so the index in the result matches the index in objects.
    for (DWORD index = 0; index < count; ++index) {
        auto found = kernel.Find(objects[index]);
        if (!found) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        waitables.push_back(found.get());
        owners.push_back(std::move(found));
    }
    // The call name only labels the wait in the deadlock report.
    return kernel.Wait(lock, waitables, milliseconds,
                       count == 1 ? "WaitForSingleObject" : "WaitForMultipleObjects");
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    section->object = std::make_shared<CriticalSectionObject>();
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    // The copy keeps the section alive for the waiter even if another thread deletes it meanwhile.
    const std::shared_ptr<CriticalSectionObject> owner = section->object;
    KernelObject* const object = owner.get();
    Kernel& kernel = Kernel::Get();
    auto lock = kernel.Lock();
    // With INFINITE this returns only once the section has been handed to this thread, so the
    // result is not needed.
    kernel.Wait(lock, std::span(&object, 1), INFINITE, "EnterCriticalSection");
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    Kernel& kernel = Kernel::Get();
    auto lock = kernel.Lock();
    // Current registers the calling thread if needed; waiters are woken only when the last nested
    // leave frees the section.
    if (section->object->Release(kernel.Current())) {
        kernel.SignalWaiters(*section->object);
    }
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    // Only this reference is dropped; a thread still waiting in EnterCriticalSection keeps its own
    // copy alive.
    section->object.reset();
}
