#include "platform/usb/WinUsb.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "platform/base/WinError.h"
#include "platform/usb/DeviceFile.h"
#include "platform/usb/HandleTable.h"
#include "platform/usb/UsbHost.h"

namespace {

using platform::usb::UsbDevice;

// One WinUSB handle: the device of the file it was made from, and its pipes' time-outs.
class WinUsbInterface {
public:
    WinUsbInterface(HANDLE file, std::shared_ptr<UsbDevice> device) : file(file), device(std::move(device)) {}

    // The device while the file the handle was made from is still open.
    std::shared_ptr<UsbDevice> Device() const {
        return platform::usb::detail::FindDeviceFile(file) == device ? device : nullptr;
    }

    void SetTimeout(UCHAR pipeId, ULONG milliseconds) {
        std::lock_guard lock(mutex);
        timeouts[pipeId] = milliseconds;
    }
    ULONG Timeout(UCHAR pipeId) const {
        std::lock_guard lock(mutex);
        const auto found = timeouts.find(pipeId);
        return found == timeouts.end() ? 0 : found->second;
    }

private:
    const HANDLE file;
    const std::shared_ptr<UsbDevice> device;
    mutable std::mutex mutex;
    std::map<UCHAR, ULONG> timeouts;
};

platform::usb::detail::HandleTable<WinUsbInterface>& Interfaces() {
    static platform::usb::detail::HandleTable<WinUsbInterface> interfaces(2);
    return interfaces;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL Result(DWORD error) {
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

// The live interface and its device, or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<WinUsbInterface> Find(WINUSB_INTERFACE_HANDLE handle, std::shared_ptr<UsbDevice>& device) {
    auto found = Interfaces().Find(handle);
    device = found ? found->Device() : nullptr;
    if (!device) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return found;
}

// The pipe of alternate setting 0 with that id, or nothing (the error then set).
std::optional<WINUSB_PIPE_INFORMATION> FindPipe(UsbDevice& device, UCHAR pipeId) {
    USB_INTERFACE_DESCRIPTOR descriptor{};
    std::vector<WINUSB_PIPE_INFORMATION> pipes;
    if (const DWORD error = device.QueryInterface(descriptor, pipes); error != ERROR_SUCCESS) {
        SetLastError(error);
        return std::nullopt;
    }
    const auto found = std::ranges::find(pipes, pipeId, &WINUSB_PIPE_INFORMATION::PipeId);
    if (found == pipes.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    return *found;
}

bool IsIn(UCHAR pipeId) {
    return (pipeId & 0x80) != 0;
}

void Report(PULONG lengthTransferred, ULONG transferred) {
    if (lengthTransferred != nullptr) {
        *lengthTransferred = transferred;
    }
}

} // namespace

BOOL WinUsb_Initialize(HANDLE deviceHandle, PWINUSB_INTERFACE_HANDLE interfaceHandle) {
    auto device = platform::usb::detail::FindDeviceFile(deviceHandle);
    if (!device) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (interfaceHandle == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *interfaceHandle =
        Interfaces().Insert(std::make_shared<WinUsbInterface>(deviceHandle, std::move(device)));
    return TRUE;
}

BOOL WinUsb_Free(WINUSB_INTERFACE_HANDLE interfaceHandle) {
    return Interfaces().Take(interfaceHandle) ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

BOOL WinUsb_QueryInterfaceSettings(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR alternateInterfaceNumber,
                                   USB_INTERFACE_DESCRIPTOR* descriptor) {
    std::shared_ptr<UsbDevice> device;
    if (!Find(interfaceHandle, device)) {
        return FALSE;
    }
    if (descriptor == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (alternateInterfaceNumber != 0) {
        return Fail(ERROR_NO_MORE_ITEMS);
    }
    std::vector<WINUSB_PIPE_INFORMATION> pipes;
    return Result(device->QueryInterface(*descriptor, pipes));
}

BOOL WinUsb_QueryPipe(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR alternateInterfaceNumber,
                      UCHAR pipeIndex, WINUSB_PIPE_INFORMATION* pipeInformation) {
    std::shared_ptr<UsbDevice> device;
    if (!Find(interfaceHandle, device)) {
        return FALSE;
    }
    if (pipeInformation == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    USB_INTERFACE_DESCRIPTOR descriptor{};
    std::vector<WINUSB_PIPE_INFORMATION> pipes;
    if (const DWORD error = device->QueryInterface(descriptor, pipes); error != ERROR_SUCCESS) {
        return Fail(error);
    }
    if (alternateInterfaceNumber != 0 || pipeIndex >= pipes.size()) {
        return Fail(ERROR_NO_MORE_ITEMS);
    }
    *pipeInformation = pipes[pipeIndex];
    return TRUE;
}

BOOL WinUsb_SetPipePolicy(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR pipeId, ULONG policyType,
                          ULONG valueLength, PVOID value) {
    std::shared_ptr<UsbDevice> device;
    const auto found = Find(interfaceHandle, device);
    if (!found) {
        return FALSE;
    }
    if (policyType != PIPE_TRANSFER_TIMEOUT || valueLength != sizeof(ULONG) || value == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (!FindPipe(*device, pipeId)) {
        return FALSE;
    }
    ULONG milliseconds = 0;
    std::memcpy(&milliseconds, value, sizeof milliseconds);
    found->SetTimeout(pipeId, milliseconds);
    return TRUE;
}

BOOL WinUsb_ControlTransfer(WINUSB_INTERFACE_HANDLE interfaceHandle, WINUSB_SETUP_PACKET setupPacket,
                            PUCHAR buffer, ULONG bufferLength, PULONG lengthTransferred,
                            LPOVERLAPPED overlapped) {
    std::shared_ptr<UsbDevice> device;
    if (!Find(interfaceHandle, device)) {
        return FALSE;
    }
    if (overlapped != nullptr || bufferLength < setupPacket.Length ||
        (buffer == nullptr && setupPacket.Length != 0)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    ULONG transferred = 0;
    const DWORD error =
        device->ControlTransfer(setupPacket, std::span(buffer, buffer ? setupPacket.Length : 0), transferred);
    Report(lengthTransferred, transferred);
    return Result(error);
}

BOOL WinUsb_GetDescriptor(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR descriptorType, UCHAR index,
                          USHORT languageId, PUCHAR buffer, ULONG bufferLength, PULONG lengthTransferred) {
    std::shared_ptr<UsbDevice> device;
    if (!Find(interfaceHandle, device)) {
        return FALSE;
    }
    if (buffer == nullptr || lengthTransferred == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (descriptorType != USB_DEVICE_DESCRIPTOR_TYPE || index != 0 || languageId != 0) {
        return Fail(ERROR_GEN_FAILURE);
    }
    std::vector<BYTE> descriptor;
    if (const DWORD error = device->DeviceDescriptor(descriptor); error != ERROR_SUCCESS) {
        return Fail(error);
    }
    const auto length = std::min<ULONG>(bufferLength, descriptor.size());
    std::memcpy(buffer, descriptor.data(), length);
    *lengthTransferred = length;
    return TRUE;
}

BOOL WinUsb_ReadPipe(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR pipeId, PUCHAR buffer, ULONG bufferLength,
                     PULONG lengthTransferred, LPOVERLAPPED overlapped) {
    std::shared_ptr<UsbDevice> device;
    const auto found = Find(interfaceHandle, device);
    if (!found) {
        return FALSE;
    }
    if (overlapped != nullptr || (buffer == nullptr && bufferLength != 0) || !IsIn(pipeId)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // A device that has left shows no pipes, yet may still hold the rest of a packet it sent: it answers
    // the read itself.
    if (!FindPipe(*device, pipeId) && GetLastError() != ERROR_DEVICE_NOT_CONNECTED) {
        return FALSE;
    }
    ULONG transferred = 0;
    const DWORD error = bufferLength == 0 ? ERROR_SUCCESS
                                          : device->ReadPipe(pipeId, std::span(buffer, bufferLength),
                                                             found->Timeout(pipeId), transferred);
    Report(lengthTransferred, transferred);
    return Result(error);
}

BOOL WinUsb_WritePipe(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR pipeId, PUCHAR buffer,
                      ULONG bufferLength, PULONG lengthTransferred, LPOVERLAPPED overlapped) {
    std::shared_ptr<UsbDevice> device;
    if (!Find(interfaceHandle, device)) {
        return FALSE;
    }
    if (overlapped != nullptr || (buffer == nullptr && bufferLength != 0) || IsIn(pipeId)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (!FindPipe(*device, pipeId)) {
        return FALSE;
    }
    ULONG transferred = 0;
    const DWORD error = device->WritePipe(pipeId, std::span<const BYTE>(buffer, bufferLength), transferred);
    Report(lengthTransferred, transferred);
    return Result(error);
}

BOOL WinUsb_AbortPipe(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR pipeId) {
    std::shared_ptr<UsbDevice> device;
    if (!Find(interfaceHandle, device) || !FindPipe(*device, pipeId)) {
        return FALSE;
    }
    return Result(device->AbortPipe(pipeId));
}
