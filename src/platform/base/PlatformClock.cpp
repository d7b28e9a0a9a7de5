/*
 * Gives callers the kernel's clock and its virtual-time switch; each call reads or changes them
 * under the kernel lock.
 */
#include "platform/base/PlatformClock.h"

#include "platform/base/Kernel.h"

using platform::detail::Kernel;

namespace platform {

void UseVirtualTime() {
    Kernel& kernel = Kernel::Get();
    auto lock = kernel.Lock();
    kernel.UseVirtualTime();
}

bool IsVirtualTime() {
    Kernel& kernel = Kernel::Get();
    auto lock = kernel.Lock();
    return kernel.IsVirtualTime();
}

} // namespace platform

ULONGLONG GetTickCount64() {
    Kernel& kernel = Kernel::Get();
    auto lock = kernel.Lock();
    return kernel.Now();
}

DWORD GetTickCount() {
    // Keeps only the low 32 bits of the 64-bit count, so it wraps after 2^32 milliseconds.
    return static_cast<DWORD>(GetTickCount64());
}
