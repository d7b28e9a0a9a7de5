#include "platform/usb/DeviceFile.h"

#include "platform/base/Kernel.h"

namespace platform::usb::detail {
namespace {

class DeviceFileObject final : public platform::detail::KernelObject {
public:
    explicit DeviceFileObject(std::shared_ptr<UsbDevice> device) : device(std::move(device)) {}

    // Nothing waits on a device file: its transfers are synchronous.
    bool IsSignalledFor(const platform::detail::ThreadState&) const override { return false; }
    std::string Describe() const override { return "USB device file"; }

    const std::shared_ptr<UsbDevice> device;
};

} // namespace

HANDLE InsertDeviceFile(std::shared_ptr<UsbDevice> device) {
    auto object = std::make_shared<DeviceFileObject>(std::move(device));
    auto& kernel = platform::detail::Kernel::Get();
    auto lock = kernel.Lock();
    return kernel.Insert(std::move(object));
}

std::shared_ptr<UsbDevice> FindDeviceFile(HANDLE handle) {
    std::shared_ptr<platform::detail::KernelObject> object;
    std::shared_ptr<UsbDevice> device;
    {
        auto& kernel = platform::detail::Kernel::Get();
        auto lock = kernel.Lock();
        object = kernel.Find(handle);
        if (const auto* file = dynamic_cast<const DeviceFileObject*>(object.get())) {
            device = file->device;
        }
    }
    // A handle closed meanwhile lets its object go here, outside the platform's lock.
    return device;
}

} // namespace platform::usb::detail
