#include "UsbfsAmplifier.h"

// The usbdevfs requests need the ioctl numbering macros first.
#include <sys/ioctl.h>

#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "resources/driver/AmplifierInterface.h"
#include "resources/driver/DriverPackage.h"

namespace libusbtest {
namespace {

// What a current kernel's USB file system offers that libusb looks at.
constexpr guint32 capabilities = USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;

constexpr std::uint8_t getDescriptor = 0x06;
constexpr std::uint16_t deviceDescriptor = 0x0100;
constexpr std::size_t setupSize = 8;

// The device descriptor, then its one configuration with the interface and its endpoints: what the
// kernel keeps in sysfs for libusb to read.
std::vector<std::uint8_t> Descriptors(const sim::Amplifier& amplifier) {
    const std::array<std::uint8_t, 18> device = amplifier.DeviceDescriptor();
    const sim::UsbInterface usbInterface = amplifier.GetInterface();
    const auto endpoints = static_cast<std::uint8_t>(usbInterface.endpoints.size());
    const auto total = static_cast<std::uint16_t>(9 + 9 + 7 * endpoints);
    std::vector<std::uint8_t> bytes(device.begin(), device.end());
    bytes.insert(bytes.end(), {9, 2, static_cast<std::uint8_t>(total & 0xFF),
                               static_cast<std::uint8_t>(total >> 8), 1, 1, 0, 0x80, 50});
    bytes.insert(bytes.end(), {9, 4, usbInterface.number, usbInterface.alternateSetting, endpoints,
                               usbInterface.interfaceClass, 0, 0, 0});
    for (const sim::Endpoint& endpoint : usbInterface.endpoints) {
        bytes.insert(bytes.end(),
                     {7, 5, endpoint.address, static_cast<std::uint8_t>(endpoint.type),
                      static_cast<std::uint8_t>(endpoint.maxPacketSize & 0xFF),
                      static_cast<std::uint8_t>(endpoint.maxPacketSize >> 8), endpoint.interval});
    }
    return bytes;
}

// udev's record of the device, in umockdev's format.
std::string Record(const std::string& sysPath, const std::string& devNode, std::uint8_t address,
                   const sim::Amplifier& amplifier, bool marked) {
    char number[4];
    std::snprintf(number, sizeof number, "%03u", address);
    char ids[64];
    std::snprintf(ids, sizeof ids, "A: idVendor=%04x\\n\nA: idProduct=%04x\\n\n", sim::Amplifier::vendorId,
                  sim::Amplifier::productId);
    std::string record = "P: " + sysPath.substr(std::string("/sys").size()) + "\n" +
                         "N: " + devNode.substr(std::string("/dev/").size()) + "\n" +
                         "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=" + devNode + "\n" +
                         "E: BUSNUM=001\nE: DEVNUM=" + number + "\n";
    if (marked) {
        record += std::string("E: ") + resources::interfaceClassProperty + "=" +
                  GuidText(resources::amplifierInterfaceClass) + "\n";
    }
    record += "A: busnum=1\\n\nA: devnum=" + std::to_string(address) + "\\n\n" + ids +
              "A: bConfigurationValue=1\\n\nA: speed=12\\n\nH: descriptors=";
    for (const std::uint8_t byte : Descriptors(amplifier)) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        record += hex;
    }
    return record + "\n";
}

usbdevfs_urb& UrbOf(UMockdevIoctlData* data) {
    return *reinterpret_cast<usbdevfs_urb*>(data->data);
}

void Release(UMockdevIoctlData* data) {
    g_object_unref(data);
}

} // namespace

std::string GuidText(const GUID& guid) {
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

UsbfsAmplifier::UsbfsAmplifier(UMockdevTestbed* testbed, std::uint8_t address, sim::Amplifier amplifier,
                               bool marked)
    : testbed(testbed), sysPath("/sys/devices/usb1/1-" + std::to_string(address)), devNode([&] {
          char node[32];
          std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03u", address);
          return std::string(node);
      }()),
      handler(umockdev_ioctl_base_new()), amplifier(std::move(amplifier)) {
    g_signal_connect(handler, "handle-ioctl", reinterpret_cast<GCallback>(&OnIoctl), this);
    g_signal_connect(handler, "client-connected", reinterpret_cast<GCallback>(&OnConnected), this);
    // The node answers before udev announces the device, so that nobody finds it unanswered.
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed, devNode.c_str(), handler, &error) ||
        !umockdev_testbed_add_from_string(
            testbed, Record(sysPath, devNode, address, this->amplifier, marked).c_str(), &error)) {
        const std::string message = error != nullptr ? error->message : "unknown";
        g_clear_error(&error);
        umockdev_testbed_detach_ioctl(testbed, devNode.c_str(), nullptr);
        g_object_unref(handler);
        throw std::runtime_error("umockdev refuses the amplifier: " + message);
    }
}

UsbfsAmplifier::~UsbfsAmplifier() {
    umockdev_testbed_detach_ioctl(testbed, devNode.c_str(), nullptr);
    g_object_unref(handler);
    for (const std::deque<Urb>* urbs : {&waitingIn, &finished}) {
        for (const Urb& urb : *urbs) {
            Release(urb.buffer);
            Release(urb.urb);
        }
    }
}

void UsbfsAmplifier::Unplug() {
    {
        std::lock_guard lock(mutex);
        amplifier.Unplug(Now());
        Deliver();
    }
    umockdev_testbed_uevent(testbed, sysPath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed, sysPath.c_str());
}

void UsbfsAmplifier::Access(const std::function<void(sim::Amplifier&)>& action) {
    std::lock_guard lock(mutex);
    action(amplifier);
    Deliver();
}

int UsbfsAmplifier::Openings() {
    std::lock_guard lock(mutex);
    return openings;
}

void UsbfsAmplifier::WaitForWaitingReads(std::size_t count) {
    std::unique_lock lock(mutex);
    readWaits.wait(lock, [&] { return waitingIn.size() >= count; });
}

int UsbfsAmplifier::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    auto& device = *static_cast<UsbfsAmplifier*>(self);
    std::lock_guard lock(device.mutex);
    switch (umockdev_ioctl_client_get_request(client)) {
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData* const data = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0,
                                                                    sizeof capabilities, nullptr);
        std::copy_n(reinterpret_cast<const guint8*>(&capabilities), sizeof capabilities, data->data);
        umockdev_ioctl_client_complete(client, 0, 0);
        Release(data);
        return TRUE;
    }
    case USBDEVFS_CLAIMINTERFACE:
        device.Claim(client);
        return TRUE;
    case USBDEVFS_RELEASEINTERFACE:
        umockdev_ioctl_client_complete(client, device.amplifier.IsPlugged() ? 0 : -1, ENODEV);
        return TRUE;
    case USBDEVFS_SUBMITURB:
        device.Submit(client);
        return TRUE;
    case USBDEVFS_REAPURBNDELAY:
        device.Reap(client);
        return TRUE;
    case USBDEVFS_DISCARDURB:
        device.Discard(client);
        return TRUE;
    default:
        // Whatever else libusb asks is no request an amplifier's host makes: umockdev refuses it.
        return FALSE;
    }
}

void UsbfsAmplifier::OnConnected(UMockdevIoctlBase*, UMockdevIoctlClient*, void* self) {
    auto& device = *static_cast<UsbfsAmplifier*>(self);
    std::lock_guard lock(device.mutex);
    ++device.openings;
}

void UsbfsAmplifier::Claim(UMockdevIoctlClient* client) {
    if (!amplifier.IsPlugged()) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
    } else if (amplifier.GetFaults().busy) {
        // Another program has claimed the interface.
        umockdev_ioctl_client_complete(client, -1, EBUSY);
    } else {
        umockdev_ioctl_client_complete(client, 0, 0);
    }
}

void UsbfsAmplifier::Submit(UMockdevIoctlClient* client) {
    if (!amplifier.IsPlugged()) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    UMockdevIoctlData* const urb =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_urb), nullptr);
    const usbdevfs_urb& block = UrbOf(urb);
    UMockdevIoctlData* const buffer = umockdev_ioctl_data_resolve(
        urb, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(block.buffer_length), nullptr);
    umockdev_ioctl_client_complete(client, 0, 0);
    const Urb submitted{urb, buffer};
    if (block.type == USBDEVFS_URB_TYPE_CONTROL) {
        Control(submitted);
    } else if ((block.endpoint & 0x80) != 0) {
        waitingIn.push_back(submitted);
        readWaits.notify_all();
    } else {
        const std::optional<std::uint64_t> taken = amplifier.Write(
            std::span<const std::uint8_t>(buffer->data, static_cast<std::size_t>(buffer->data_len)), Now());
        Finish(submitted, taken ? 0 : -ESHUTDOWN, taken ? block.buffer_length : 0);
    }
    Deliver();
}

void UsbfsAmplifier::Control(Urb urb) {
    const guint8* const setup = urb.buffer->data;
    const sim::SetupPacket request{
        .requestType = setup[0],
        .request = setup[1],
        .value = static_cast<std::uint16_t>(setup[2] | setup[3] << 8),
        .index = static_cast<std::uint16_t>(setup[4] | setup[5] << 8),
        .length = static_cast<std::uint16_t>(setup[6] | setup[7] << 8),
    };
    if (request.requestType == 0x80 && request.request == getDescriptor &&
        request.value == deviceDescriptor) {
        const std::array<std::uint8_t, 18> descriptor = amplifier.DeviceDescriptor();
        const std::size_t length =
            std::min({descriptor.size(), std::size_t{request.length}, urb.buffer->data_len - setupSize});
        std::copy_n(descriptor.begin(), length, urb.buffer->data + setupSize);
        Finish(urb, 0, static_cast<int>(length));
    } else {
        // The amplifier stalls what it does not know.
        Finish(urb, amplifier.ControlTransfer(request, Now()) ? 0 : -EPIPE, 0);
    }
}

void UsbfsAmplifier::Deliver() {
    while (!waitingIn.empty()) {
        if (!amplifier.IsPlugged()) {
            Finish(waitingIn.front(), -ESHUTDOWN, 0);
        } else {
            const std::optional<std::uint64_t> due = amplifier.NextPacketTime();
            const std::vector<std::uint8_t> packet =
                due && *due <= Now() ? amplifier.TakePacket(Now()) : std::vector<std::uint8_t>();
            if (packet.empty()) {
                return;
            }
            const Urb& urb = waitingIn.front();
            const std::size_t length =
                std::min(packet.size(), static_cast<std::size_t>(urb.buffer->data_len));
            std::copy_n(packet.begin(), length, urb.buffer->data);
            Finish(urb, 0, static_cast<int>(length));
        }
        waitingIn.pop_front();
    }
}

void UsbfsAmplifier::Reap(UMockdevIoctlClient* client) {
    if (finished.empty()) {
        umockdev_ioctl_client_complete(client, -1, amplifier.IsPlugged() ? EAGAIN : ENODEV);
        return;
    }
    const Urb urb = finished.front();
    finished.pop_front();
    // The kernel hands back the address of the request block, with its status and length now filled in.
    UMockdevIoctlData* const reaped =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(void*), nullptr);
    umockdev_ioctl_data_set_ptr(reaped, 0, urb.urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    Release(reaped);
    Release(urb.buffer);
    Release(urb.urb);
}

void UsbfsAmplifier::Discard(UMockdevIoctlClient* client) {
    const auto address = *reinterpret_cast<const gulong*>(umockdev_ioctl_client_get_arg(client)->data);
    const auto found =
        std::ranges::find(waitingIn, address, [](const Urb& urb) { return urb.urb->client_addr; });
    if (found == waitingIn.end()) {
        // Finished already: it is reaped as it finished.
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    Finish(*found, -ENOENT, 0);
    waitingIn.erase(found);
    umockdev_ioctl_client_complete(client, 0, 0);
}

void UsbfsAmplifier::Finish(Urb urb, int status, int actualLength) {
    usbdevfs_urb& block = UrbOf(urb.urb);
    block.status = status;
    block.actual_length = actualLength;
    finished.push_back(urb);
}

std::uint64_t UsbfsAmplifier::Now() const {
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count());
}

} // namespace libusbtest
