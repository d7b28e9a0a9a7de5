#include "platform/program/PlatformBackEnds.h"

#include <memory>
#include <utility>

#include "platform/system/System.h"
#include "platform/system/linux/LinuxSystem.h"
#include "platform/usb/UsbHost.h"
#include "platform/usb/libusb/LibusbHost.h"
#include "platform/usb/sim/SimUsbHost.h"

namespace platform {

PlatformBackEnds::Services::Services() {
    if (auto simulated = usb::SimUsbHost::FromEnvironment()) {
        usb::SetHost(std::move(simulated));
    } else {
        usb::SetHost(std::make_shared<usb::LibusbHost>());
    }
    system::SetSystem(std::make_shared<system::LinuxSystem>());
}

PlatformBackEnds::Services::~Services() {
    system::SetSystem(nullptr);
    usb::SetHost(nullptr);
}

} // namespace platform
