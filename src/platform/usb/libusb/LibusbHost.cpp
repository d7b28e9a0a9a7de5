/*
 * Implements UsbHost on the udev marks and libusb: InterfacePaths and Open both read the current
 * marks through FindMarkedDevices, and Open then looks for the libusb device whose bus number and
 * address match the mark and hands it to LibusbDevice::Open. When libusb failed to start,
 * `context` is null and each call reports no device and no driver.
 */
#include "platform/usb/libusb/LibusbHost.h"

#include <algorithm>
#include <cwctype>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/base/WinError.h"
#include "platform/usb/libusb/LibusbDevice.h"
#include "platform/usb/libusb/MarkedDevices.h"
#include "resources/driver/DriverPackage.h"

namespace platform::usb {
namespace {

// Lengths must match as well, since ranges::equal over two ranges compares sizes; each character
// is folded with towlower.
bool SamePath(const std::wstring& left, const std::wstring& right) {
    return std::ranges::equal(left, right,
                              [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

// Reads the marks afresh on each call, so a device unplugged since it was listed is not found.
std::optional<MarkedDevice> FindMarkedDevice(const std::wstring& path) {
    const std::vector<MarkedDevice> devices = FindMarkedDevices();
    const auto found = std::ranges::find_if(
        devices, [&](const MarkedDevice& device) { return SamePath(device.path, path); });
    return found == devices.end() ? std::nullopt : std::optional(*found);
}

struct FreeDeviceList {
    // The 1 drops the list's reference on each device as the list is freed.
    void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};

} // namespace

LibusbHost::LibusbHost(std::filesystem::path installedRule)
    : context(LibusbContext::Start()), installedRule(std::move(installedRule)) {}

std::filesystem::path LibusbHost::InstalledRule() {
    return std::filesystem::path(resources::udevRulesFolder) / resources::udevRuleFile;
}

std::vector<std::wstring> LibusbHost::InterfacePaths(const GUID& interfaceClass) {
    std::vector<std::wstring> paths;
    if (!context) {
        return paths;
    }
    for (const MarkedDevice& device : FindMarkedDevices()) {
        if (device.interfaceClass == interfaceClass) {
            paths.push_back(device.path);
        }
    }
    return paths;
}

std::shared_ptr<UsbDevice> LibusbHost::Open(const std::wstring& path, DWORD& error) {
    // Set first so that each early return (no libusb, no mark, no readable list, no matching bus
    // and address) reports the device as absent.
    error = ERROR_FILE_NOT_FOUND;
    const std::optional<MarkedDevice> marked = context ? FindMarkedDevice(path) : std::nullopt;
    if (!marked) {
        return nullptr;
    }
    // libusb's list is read from the system's records, like the marks: the one device picked from it is the
    // only one opened.
    libusb_device** read = nullptr;
    const ssize_t count = libusb_get_device_list(context->Get(), &read);
    if (count < 0) {
        return nullptr;
    }
    const std::unique_ptr<libusb_device*, FreeDeviceList> list(read);
    for (libusb_device* device : std::span(list.get(), static_cast<std::size_t>(count))) {
        // The first device matching both bus and address is opened; the rest are never touched.
        if (libusb_get_bus_number(device) == marked->bus &&
            libusb_get_device_address(device) == marked->address) {
            return LibusbDevice::Open(context, device, error);
        }
    }
    return nullptr;
}

bool LibusbHost::DriverLoaded() {
    std::error_code error;
    return context && std::filesystem::exists(installedRule, error);
}

} // namespace platform::usb
