#pragma once

#include <memory>
#include <string>

#include "platform/base/WinTypes.h"
#include "platform/usb/WinUsb.h"

namespace CUsbController {

// Where an open puts the pipes it finds: the link's two pipe-id bytes, and which of them are taken.
struct PipeSearch {
    static constexpr BYTE inFound = 0x01;
    static constexpr BYTE outFound = 0x02;

    BYTE& inPipeId;
    BYTE& outPipeId;
    BYTE found = 0;
};

inline constexpr ULONG pipeTransferTimeout = 2000;
inline constexpr LPCWSTR winUsbNotInitializedText = L"WinUsb handle has not been initialized";

// One opened amplifier interface: its device file and WinUSB handle. Failures are recorded in errorText.
class CWinUsbDevice {
public:
    CWinUsbDevice() = default;
    CWinUsbDevice(const CWinUsbDevice&) = delete;
    CWinUsbDevice& operator=(const CWinUsbDevice&) = delete;
    // Releases whatever Close has not.
    ~CWinUsbDevice();

    // Opens interface number `index` and finds its interrupt pipes. On success `out` holds the device and
    // `status` says so; on failure `out` is null, nothing stays open and `status` holds the reason.
    static BOOL Create(DWORD index, PipeSearch& search, std::unique_ptr<CWinUsbDevice>& out,
                       std::wstring& status);

    HANDLE OpenDeviceHandle(DWORD index);
    BOOL FindPipes(PipeSearch& search);
    BOOL SetPipeTimeout(UCHAR pipeId);
    // Frees the WinUSB handle and closes the device file; false when there was no WinUSB handle to free or
    // freeing it failed (the file is closed all the same).
    BOOL Close();
    // Records the system's text for the calling thread's last error.
    void RecordLastError();

    std::wstring errorText;
    HANDLE fileHandle = INVALID_HANDLE_VALUE;
    WINUSB_INTERFACE_HANDLE winUsbHandle = INVALID_HANDLE_VALUE;
    std::wstring devicePath;

private:
    // Opens the device file and its WinUSB handle and finds the pipes; false at the first step that fails.
    BOOL Initialize(DWORD index, PipeSearch& search);
};

} // namespace CUsbController
