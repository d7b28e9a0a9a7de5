#pragma once

#include "platform/base/Kernel.h"

namespace platform::detail {

// A critical section is a kernel object here, so that a thread blocked on one counts as blocked for
// virtual time and shows up in a deadlock report. Like a Windows critical section it is recursive.
class CriticalSectionObject final : public KernelObject {
public:
    bool IsSignalledFor(const ThreadState& waiter) const override {
        return owner == nullptr || owner == &waiter;
    }
    void Acquire(ThreadState& waiter) override {
        owner = &waiter;
        ++recursion;
    }
    std::string Describe() const override;

    // Returns whether the section became free. A thread that does not hold the section changes nothing.
    bool Release(const ThreadState& caller);

private:
    ThreadState* owner = nullptr;
    int recursion = 0;
};

} // namespace platform::detail
