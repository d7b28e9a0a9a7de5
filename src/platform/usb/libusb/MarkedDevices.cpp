#include "platform/usb/libusb/MarkedDevices.h"

#include <libudev.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/usb/UsbHost.h"
#include "resources/driver/DriverPackage.h"

namespace platform::usb {
namespace {

struct UnrefUdev {
    void operator()(udev* context) const { udev_unref(context); }
    void operator()(udev_enumerate* enumerate) const { udev_enumerate_unref(enumerate); }
    void operator()(udev_device* device) const { udev_device_unref(device); }
};
template <typename T>
using UdevPointer = std::unique_ptr<T, UnrefUdev>;

std::optional<GUID> ParseGuid(const char* text) {
    GUID guid{};
    int length = 0;
    const int fields =
        std::sscanf(text, "{%8x-%4hx-%4hx-%2hhx%2hhx-%2hhx%2hhx%2hhx%2hhx%2hhx%2hhx}%n", &guid.Data1,
                    &guid.Data2, &guid.Data3, &guid.Data4[0], &guid.Data4[1], &guid.Data4[2], &guid.Data4[3],
                    &guid.Data4[4], &guid.Data4[5], &guid.Data4[6], &guid.Data4[7], &length);
    if (fields != 11 || text[length] != '\0') {
        return std::nullopt;
    }
    return guid;
}

std::optional<std::uint8_t> NumberAttribute(udev_device* device, const char* name) {
    const char* const text = udev_device_get_sysattr_value(device, name);
    if (text == nullptr) {
        return std::nullopt;
    }
    const std::string_view value(text);
    unsigned number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || number > 0xFF) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(number);
}

std::wstring Wide(const char* text) {
    const std::string_view narrow(text == nullptr ? "" : text);
    return std::wstring(narrow.begin(), narrow.end());
}

struct Found {
    std::string sysPath;
    MarkedDevice device;
};

std::optional<Found> Marked(udev_device* device) {
    const char* const devType = udev_device_get_devtype(device);
    const char* const mark = udev_device_get_property_value(device, resources::interfaceClassProperty);
    if (devType == nullptr || std::string_view(devType) != "usb_device" || mark == nullptr) {
        return std::nullopt;
    }
    const std::optional<GUID> interfaceClass = ParseGuid(mark);
    const std::optional<std::uint8_t> bus = NumberAttribute(device, "busnum");
    const std::optional<std::uint8_t> address = NumberAttribute(device, "devnum");
    if (!interfaceClass || !bus || !address) {
        return std::nullopt;
    }
    const std::wstring name = L"usb#vid_" + Wide(udev_device_get_sysattr_value(device, "idVendor")) +
                              L"&pid_" + Wide(udev_device_get_sysattr_value(device, "idProduct")) + L"#" +
                              Wide(udev_device_get_sysname(device));
    return Found{udev_device_get_syspath(device),
                 MarkedDevice{DeviceInterfacePath(name, *interfaceClass), *interfaceClass, *bus, *address}};
}

} // namespace

std::vector<MarkedDevice> FindMarkedDevices() {
    const UdevPointer<udev> context(udev_new());
    const UdevPointer<udev_enumerate> enumerate(context ? udev_enumerate_new(context.get()) : nullptr);
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "usb") < 0 ||
        udev_enumerate_add_match_property(enumerate.get(), resources::interfaceClassProperty, "*") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0) {
        return {};
    }
    std::vector<Found> found;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        const UdevPointer<udev_device> device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (device) {
            if (std::optional<Found> marked = Marked(device.get())) {
                found.push_back(std::move(*marked));
            }
        }
    }
    std::ranges::sort(found, {}, &Found::sysPath);
    std::vector<MarkedDevice> devices;
    for (Found& each : found) {
        devices.push_back(std::move(each.device));
    }
    return devices;
}

} // namespace platform::usb
