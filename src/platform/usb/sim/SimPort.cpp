#include "platform/usb/sim/SimPort.h"

#include <algorithm>
#include <optional>

#include "platform/base/PlatformClock.h"
#include "platform/base/Threads.h"
#include "platform/base/WinError.h"
#include "platform/usb/WaitForPacket.h"

namespace platform::usb {

SimPort::SimPort(std::wstring path, ::sim::Amplifier amplifier)
    : path(std::move(path)), amplifier(std::move(amplifier)),
      signal(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

SimPort::~SimPort() {
    CloseHandle(signal);
}

bool SimPort::IsPlugged() {
    std::lock_guard lock(mutex);
    return amplifier.IsPlugged();
}

DWORD SimPort::CheckOpen() {
    std::lock_guard lock(mutex);
    if (!amplifier.IsPlugged()) {
        return ERROR_FILE_NOT_FOUND;
    }
    return amplifier.GetFaults().busy ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

void SimPort::Unplug() {
    {
        std::lock_guard lock(mutex);
        amplifier.Unplug(GetTickCount64());
        unread.clear();
    }
    SetEvent(signal);
}

void SimPort::Replug() {
    {
        std::lock_guard lock(mutex);
        const std::uint64_t now = GetTickCount64();
        amplifier.Unplug(now);
        amplifier.Plug(now);
        unread.clear();
    }
    SetEvent(signal);
}

void SimPort::Access(const std::function<void(::sim::Amplifier&)>& action) {
    {
        std::lock_guard lock(mutex);
        const bool wasPlugged = amplifier.IsPlugged();
        action(amplifier);
        // Bytes from before an unplug or a plug-in must not show up as if the device had sent them since.
        if (amplifier.IsPlugged() != wasPlugged) {
            unread.clear();
        }
    }
    SetEvent(signal);
}

DWORD SimPort::DeviceDescriptor(std::vector<BYTE>& descriptor) {
    std::lock_guard lock(mutex);
    if (!amplifier.IsPlugged()) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    const std::array<std::uint8_t, 18> bytes = amplifier.DeviceDescriptor();
    descriptor.assign(bytes.begin(), bytes.end());
    return ERROR_SUCCESS;
}

DWORD SimPort::QueryInterface(USB_INTERFACE_DESCRIPTOR& descriptor,
                              std::vector<WINUSB_PIPE_INFORMATION>& pipes) {
    std::lock_guard lock(mutex);
    if (!amplifier.IsPlugged()) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    const ::sim::UsbInterface usbInterface = amplifier.GetInterface();
    descriptor = USB_INTERFACE_DESCRIPTOR{
        .bLength = sizeof(USB_INTERFACE_DESCRIPTOR),
        .bDescriptorType = USB_INTERFACE_DESCRIPTOR_TYPE,
        .bInterfaceNumber = usbInterface.number,
        .bAlternateSetting = usbInterface.alternateSetting,
        .bNumEndpoints = static_cast<UCHAR>(usbInterface.endpoints.size()),
        .bInterfaceClass = usbInterface.interfaceClass,
        .bInterfaceSubClass = 0,
        .bInterfaceProtocol = 0,
        .iInterface = 0,
    };
    pipes.clear();
    for (const ::sim::Endpoint& endpoint : usbInterface.endpoints) {
        pipes.push_back(WINUSB_PIPE_INFORMATION{
            .PipeType = static_cast<USBD_PIPE_TYPE>(endpoint.type),
            .PipeId = endpoint.address,
            .MaximumPacketSize = endpoint.maxPacketSize,
            .Interval = endpoint.interval,
        });
    }
    return ERROR_SUCCESS;
}

DWORD SimPort::ControlTransfer(const WINUSB_SETUP_PACKET& setup, std::span<BYTE>, ULONG& transferred) {
    transferred = 0;
    bool accepted = false;
    {
        std::lock_guard lock(mutex);
        if (!amplifier.IsPlugged()) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        // The amplifier has no request with a data stage: it stalls any that has one.
        accepted = amplifier.ControlTransfer(
            ::sim::SetupPacket{setup.RequestType, setup.Request, setup.Value, setup.Index, setup.Length},
            GetTickCount64());
    }
    // A vendor request may have restarted the controller: a waiting reader looks again.
    SetEvent(signal);
    return accepted ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}

DWORD SimPort::ReadPipe(UCHAR pipeId, std::span<BYTE> buffer, DWORD timeout, ULONG& transferred) {
    transferred = 0;
    return WaitForPacket(mutex, signal, timeout, aborts, pipeId, [&](std::uint64_t now) -> PacketLook {
        // A device that left by itself right after a packet still hands out the rest of that packet.
        if (!unread.empty()) {
            transferred = TakeUnread(buffer);
            return {ERROR_SUCCESS, std::nullopt};
        }
        if (!amplifier.IsPlugged()) {
            return {ERROR_DEVICE_NOT_CONNECTED, std::nullopt};
        }
        const std::optional<std::uint64_t> next = amplifier.NextPacketTime();
        if (next && *next <= now) {
            const std::vector<std::uint8_t> packet = amplifier.TakePacket(now);
            unread.insert(unread.end(), packet.begin(), packet.end());
            transferred = TakeUnread(buffer);
            return {ERROR_SUCCESS, std::nullopt};
        }
        return {std::nullopt, next};
    });
}

ULONG SimPort::TakeUnread(std::span<BYTE> buffer) {
    const std::size_t count = std::min(buffer.size(), unread.size());
    std::copy_n(unread.begin(), count, buffer.begin());
    unread.erase(unread.begin(), unread.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<ULONG>(count);
}

DWORD SimPort::WritePipe(UCHAR, std::span<const BYTE> bytes, ULONG& transferred) {
    transferred = 0;
    std::uint64_t now = 0;
    std::optional<std::uint64_t> taken;
    {
        std::lock_guard lock(mutex);
        if (!amplifier.IsPlugged()) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        now = GetTickCount64();
        taken = amplifier.Write(bytes, now);
    }
    // A reply may be on its way now.
    SetEvent(signal);
    if (!taken) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    if (*taken > now) {
        Sleep(static_cast<DWORD>(*taken - now));
        // Pulled out before the last packet arrived: the write did not get through.
        if (!IsPlugged()) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
    }
    transferred = static_cast<ULONG>(bytes.size());
    return ERROR_SUCCESS;
}

DWORD SimPort::AbortPipe(UCHAR pipeId) {
    {
        std::lock_guard lock(mutex);
        if (!amplifier.IsPlugged()) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        aborts.Abort(pipeId);
    }
    SetEvent(signal);
    return ERROR_SUCCESS;
}

} // namespace platform::usb
