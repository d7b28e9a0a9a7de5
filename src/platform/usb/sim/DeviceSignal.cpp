#include "platform/usb/sim/DeviceSignal.h"

#include "platform/base/Kernel.h"

namespace platform::usb {

class DeviceSignal::Object final : public platform::detail::KernelObject {
public:
    bool IsSignalledFor(const platform::detail::ThreadState&) const override { return signalled; }
    std::string Describe() const override {
        return std::string("simulated USB device, ") + (signalled ? "signalled" : "quiet");
    }

    bool signalled = false;
};

DeviceSignal::DeviceSignal() : object(std::make_shared<Object>()) {}

void DeviceSignal::Set() {
    auto& kernel = platform::detail::Kernel::Get();
    auto lock = kernel.Lock();
    object->signalled = true;
    kernel.SignalWaiters(*object);
}

void DeviceSignal::Reset() {
    auto& kernel = platform::detail::Kernel::Get();
    auto lock = kernel.Lock();
    object->signalled = false;
}

void DeviceSignal::Wait(DWORD milliseconds, const char* call) {
    auto& kernel = platform::detail::Kernel::Get();
    auto lock = kernel.Lock();
    platform::detail::KernelObject* const waitable = object.get();
    kernel.Wait(lock, std::span(&waitable, 1), milliseconds, call);
}

} // namespace platform::usb
