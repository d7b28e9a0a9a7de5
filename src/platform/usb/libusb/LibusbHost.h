#pragma once
// The back-end for real amplifiers on Linux, through libusb: the devices that the driver package's udev
// rule has marked with an interface class are listed under that class (MarkedDevices.h), and only those are
// ever opened (LibusbDevice.h). The driver counts as loaded while libusb runs and the rule is installed.
//
// libusb waits on the wall clock: a program with this host runs on real time, never on virtual time.

#include <filesystem>
#include <memory>

#include "platform/usb/UsbHost.h"
#include "platform/usb/libusb/LibusbContext.h"

namespace platform::usb {

class LibusbHost final : public UsbHost {
public:
    // Starts libusb (LibusbContext::Start); a host on a machine where it cannot start lists nothing.
    // `installedRule` is the file the driver package installs (InstalledRule()).
    explicit LibusbHost(std::filesystem::path installedRule = InstalledRule());

    // Where the driver package puts its udev rule (resources/driver/DriverPackage.h).
    static std::filesystem::path InstalledRule();

    // The marked devices of that class, as udev records them now. Any thread; never blocks.
    std::vector<std::wstring> InterfacePaths(const GUID& interfaceClass) override;
    // The marked device with that path, opened and claimed (LibusbDevice::Open): ERROR_FILE_NOT_FOUND for a
    // path that names no marked device present, ERROR_ACCESS_DENIED for one that is busy or that this user
    // may not open. Any thread; blocks only while the system opens the device.
    std::shared_ptr<UsbDevice> Open(const std::wstring& path, DWORD& error) override;
    // libusb runs and the driver package's rule is installed. Any thread; never blocks.
    bool DriverLoaded() override;

private:
    const std::shared_ptr<LibusbContext> context;
    const std::filesystem::path installedRule;
};

} // namespace platform::usb
