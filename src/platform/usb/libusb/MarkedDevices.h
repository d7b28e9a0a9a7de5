#pragma once
// The USB devices that the driver package's udev rule has marked with a device interface class
// (resources/driver/DriverPackage.h), as udev records them: nothing here opens a device or sends it
// anything, so that devices the rule does not name are never touched.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/usb/SetupApi.h"

namespace platform::usb {

struct MarkedDevice {
    // The interface's device path in the Windows form, \\?\usb#vid_<vid>&pid_<pid>#<port>#{<class>}, where
    // <port> is the device's place on the machine's buses (as udev names it, such as 1-4.2).
    std::wstring path;
    GUID interfaceClass;
    // Where libusb finds the device.
    std::uint8_t bus;
    std::uint8_t address;
};

// Every marked device present now, in the order of their places in the machine's device tree, so that a
// device keeps its place relative to the others while it stays plugged in. A device whose mark is not a
// GUID in braces is left out. Any thread; never blocks.
std::vector<MarkedDevice> FindMarkedDevices();

} // namespace platform::usb
