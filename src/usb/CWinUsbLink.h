#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/base/WinTypes.h"
#include "usb/CWinUsbDevice.h"

namespace CUsbController {

// The one amplifier a connection has open, with the ids of its interrupt pipes.
class CWinUsbLink {
public:
    CWinUsbLink() = default;
    CWinUsbLink(const CWinUsbLink&) = delete;
    CWinUsbLink& operator=(const CWinUsbLink&) = delete;
    ~CWinUsbLink();

    // Opens interface number `index` (in the order the system lists them now), closing the device held
    // before without a vendor request. `status` receives "The WinUSB device has been initialized" or the
    // reason of the failure; a failed open leaves the link closed.
    BOOL Open(DWORD index, std::wstring& status);
    void Close();
    // The amplifier's vendor control request carrying one 16-bit value.
    BOOL SendVendorRequest(USHORT value);
    // The bcdDevice of the device descriptor; `revision` is untouched on failure.
    BOOL GetDeviceRevision(USHORT& revision);

    std::unique_ptr<CWinUsbDevice> device;
    BYTE inPipeId = 0xFF;
    BYTE outPipeId = 0xFF;
    // Set by the receive thread once the device is gone; read by the worker while `device` is there.
    std::atomic<BOOL> disconnected = FALSE;
};

} // namespace CUsbController
