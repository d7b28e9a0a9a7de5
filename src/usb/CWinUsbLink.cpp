/*
 * Holds one open WinUSB device and carries a vendor control request and a device-descriptor read
 * to it. Open drops any device held before, creates one for the given interface, and sets the
 * timeouts of both pipe ids. Both request methods return FALSE without touching anything when no
 * device is held. On an invalid handle or a failed transfer they leave the reason in the device's
 * errorText.
 */
#include "usb/CWinUsbLink.h"

#include <array>
#include <cstddef>

#include "platform/base/WinError.h"
#include "platform/usb/WinUsb.h"
#include "usb/SystemErrorText.h"

namespace CUsbController {
namespace {

// Device to host, vendor request, device recipient.
constexpr UCHAR vendorRequestType = 0xC0;
constexpr UCHAR vendorRequest = 0x00;

constexpr ULONG deviceDescriptorSize = 18;
constexpr std::size_t bcdDeviceOffset = 12;

} // namespace

CWinUsbLink::~CWinUsbLink() {
    Close();
}

BOOL CWinUsbLink::Open(DWORD index, std::wstring& status) {
    // Closing first means a repeated Open never keeps the earlier device, and any failure below
    // leaves the link closed.
    Close();
    PipeSearch search{inPipeId, outPipeId};
    if (!CWinUsbDevice::Create(index, search, device, status)) {
        return FALSE;
    }
    if (!device->SetPipeTimeout(outPipeId) || !device->SetPipeTimeout(inPipeId)) {
        // The error text is copied into status before Close, because Close resets the device that
        // holds it.
        status = device->errorText;
        Close();
        return FALSE;
    }
    // This flag is cleared only after a complete open, so a loss seen on an earlier device does
    // not carry over.
    disconnected = FALSE;
    return TRUE;
}

void CWinUsbLink::Close() {
    if (device) {
        device->Close();
        device.reset();
    }
}

BOOL CWinUsbLink::SendVendorRequest(USHORT value) {
    if (!device) {
        return FALSE;
    }
    if (device->winUsbHandle == INVALID_HANDLE_VALUE) {
        device->errorText = winUsbNotInitializedText;
        return FALSE;
    }
    // With no buffer and a length of 0, the value travels in wValue and the request has no data
    // stage.
    const WINUSB_SETUP_PACKET setup{vendorRequestType, vendorRequest, value, 0, 0};
    ULONG transferred = 0;
    if (!WinUsb_ControlTransfer(device->winUsbHandle, setup, nullptr, 0, &transferred, nullptr)) {
        device->RecordLastError();
        return FALSE;
    }
    return TRUE;
}

BOOL CWinUsbLink::GetDeviceRevision(USHORT& revision) {
    if (!device) {
        return FALSE;
    }
    if (device->winUsbHandle == INVALID_HANDLE_VALUE) {
        device->errorText = winUsbNotInitializedText;
        return FALSE;
    }
    std::array<UCHAR, deviceDescriptorSize> descriptor{};
    ULONG transferred = 0;
    if (!WinUsb_GetDescriptor(device->winUsbHandle, USB_DEVICE_DESCRIPTOR_TYPE, 0, 0, descriptor.data(),
                              deviceDescriptorSize, &transferred)) {
        device->RecordLastError();
        return FALSE;
    }
    // A descriptor cut short before bcdDevice would give a revision made of bytes the device never sent.
    if (transferred < bcdDeviceOffset + 2) {
        device->errorText = SystemErrorText(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // bcdDevice is little-endian: bytes 0x00 and 0x01 at offsets 12 and 13 give 0x0100.
    revision = static_cast<USHORT>(descriptor[bcdDeviceOffset] | (descriptor[bcdDeviceOffset + 1] << 8));
    return TRUE;
}

} // namespace CUsbController
