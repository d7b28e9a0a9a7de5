/*
 * Opens one amplifier interface through SetupAPI and WinUSB: the interface class's device list
 * gives the path of interface `index`, that path is opened as a file, WinUSB is initialized on it,
 * and the first IN and first OUT interrupt pipes are written through PipeSearch into the caller's
 * bytes. Each failing system call leaves its message in errorText, which Create hands back as
 * status. Close releases both handles, and the destructor calls it only while one is still held.
 */
#include "usb/CWinUsbDevice.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/base/Synchronization.h"
#include "platform/base/WinError.h"
#include "platform/usb/FileApi.h"
#include "platform/usb/SetupApi.h"
#include "usb/AmplifierInterfaceClass.h"
#include "usb/SystemErrorText.h"

namespace CUsbController {
namespace {

constexpr LPCWSTR initializedText = L"The WinUSB device has been initialized";

// The device path of interface number `index` of the set, or nothing; the calling thread's last error is
// left as the failing (or last) SetupAPI call set it.
std::optional<std::wstring> InterfacePath(HDEVINFO set, DWORD index) {
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof interfaceData;
    if (!SetupDiEnumDeviceInterfaces(set, nullptr, &amplifierInterfaceClass, index, &interfaceData)) {
        return std::nullopt;
    }
    DWORD required = 0;
    // The first detail call only asks for the size: it must fail with ERROR_INSUFFICIENT_BUFFER,
    // and any other outcome, success included, gives no path.
    if (SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, nullptr, 0, &required, nullptr) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return std::nullopt;
    }
    // One byte more than asked for, so that a path the system leaves unterminated still ends inside it.
    std::vector<std::byte> buffer(std::size_t{required} + 1);
    auto* const detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    // SetupAPI expects the fixed structure size here, not the size of the buffer.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, detail, static_cast<DWORD>(buffer.size()),
                                          nullptr, nullptr)) {
        return std::nullopt;
    }
    constexpr std::size_t pathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
    // The path runs from DevicePath to the buffer's end and is cut at the first null, or taken
    // whole when there is none.
    const std::wstring_view space(reinterpret_cast<const WCHAR*>(buffer.data() + pathOffset),
                                  (buffer.size() - pathOffset) / sizeof(WCHAR));
    return std::wstring(space.substr(0, space.find(L'\0')));
}

void TakePipe(PipeSearch& search, UCHAR pipeId) {
    // In USB, bit 7 of an endpoint address marks an IN endpoint; only the first pipe found in each
    // direction is kept.
    if ((pipeId & 0x80) != 0) {
        if ((search.found & PipeSearch::inFound) == 0) {
            search.inPipeId = pipeId;
            search.found |= PipeSearch::inFound;
        }
    } else if ((search.found & PipeSearch::outFound) == 0) {
        search.outPipeId = pipeId;
        search.found |= PipeSearch::outFound;
    }
}

} // namespace

CWinUsbDevice::~CWinUsbDevice() {
    if (winUsbHandle != INVALID_HANDLE_VALUE || fileHandle != INVALID_HANDLE_VALUE) {
        Close();
    }
}

// out is emptied first, so a failure never leaves an older device in it. status is taken before
// Close, whose own error text would otherwise replace the reason.
BOOL CWinUsbDevice::Create(DWORD index, PipeSearch& search, std::unique_ptr<CWinUsbDevice>& out,
                           std::wstring& status) {
    out.reset();
    auto device = std::make_unique<CWinUsbDevice>();
    if (!device->Initialize(index, search)) {
        status = device->errorText;
        device->Close();
        return FALSE;
    }
    status = initializedText;
    out = std::move(device);
    return TRUE;
}

// fileHandle is stored before WinUSB is initialized, so the Close in Create can release it when a
// later step fails.
BOOL CWinUsbDevice::Initialize(DWORD index, PipeSearch& search) {
    fileHandle = OpenDeviceHandle(index);
    if (fileHandle == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    WINUSB_INTERFACE_HANDLE handle = INVALID_HANDLE_VALUE;
    if (!WinUsb_Initialize(fileHandle, &handle)) {
        RecordLastError();
        return FALSE;
    }
    winUsbHandle = handle;
    return FindPipes(search);
}

HANDLE CWinUsbDevice::OpenDeviceHandle(DWORD index) {
    HDEVINFO const set = SetupDiGetClassDevsW(&amplifierInterfaceClass, nullptr, nullptr, amplifierListFlags);
    if (set == INVALID_HANDLE_VALUE) {
        RecordLastError();
        return INVALID_HANDLE_VALUE;
    }
    const std::optional<std::wstring> path = InterfacePath(set, index);
    SetupDiDestroyDeviceInfoList(set);
    // Recorded on success too: an open that later finds no pipes has nothing newer to report.
    RecordLastError();
    if (!path) {
        return INVALID_HANDLE_VALUE;
    }
    devicePath = *path;
    // WinUSB works only on a device file opened for overlapped I/O; the share flags let other
    // handles to the same device stay open.
    HANDLE const file =
        CreateFileW(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        RecordLastError();
    }
    return file;
}

// Only alternate setting 0 is examined. A pipe that cannot be queried is skipped with its error
// kept, and non-interrupt pipes are ignored. Returns TRUE as soon as both directions are found,
// FALSE if the endpoints run out first.
BOOL CWinUsbDevice::FindPipes(PipeSearch& search) {
    if (winUsbHandle == INVALID_HANDLE_VALUE) {
        errorText = winUsbNotInitializedText;
        return FALSE;
    }
    USB_INTERFACE_DESCRIPTOR descriptor{};
    if (!WinUsb_QueryInterfaceSettings(winUsbHandle, 0, &descriptor)) {
        RecordLastError();
        return FALSE;
    }
    for (UCHAR pipeIndex = 0; pipeIndex < descriptor.bNumEndpoints; ++pipeIndex) {
        WINUSB_PIPE_INFORMATION pipe{};
        if (!WinUsb_QueryPipe(winUsbHandle, 0, pipeIndex, &pipe)) {
            RecordLastError();
            continue;
        }
        if (pipe.PipeType != UsbdPipeTypeInterrupt) {
            continue;
        }
        TakePipe(search, pipe.PipeId);
        if (search.found == (PipeSearch::inFound | PipeSearch::outFound)) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CWinUsbDevice::SetPipeTimeout(UCHAR pipeId) {
    if (winUsbHandle == INVALID_HANDLE_VALUE) {
        errorText = winUsbNotInitializedText;
        return FALSE;
    }
    // The policy value is in milliseconds, so transfers on this pipe give up after 2000 ms.
    ULONG timeout = pipeTransferTimeout;
    if (!WinUsb_SetPipePolicy(winUsbHandle, pipeId, PIPE_TRANSFER_TIMEOUT, sizeof timeout, &timeout)) {
        RecordLastError();
        return FALSE;
    }
    return TRUE;
}

BOOL CWinUsbDevice::Close() {
    BOOL freed = FALSE;
    if (winUsbHandle == INVALID_HANDLE_VALUE) {
        errorText = winUsbNotInitializedText;
    } else if (WinUsb_Free(winUsbHandle)) {
        freed = TRUE;
    } else {
        RecordLastError();
    }
    // Both handles are let go of here, so that the destructor never releases them a second time.
    winUsbHandle = INVALID_HANDLE_VALUE;
    if (fileHandle != INVALID_HANDLE_VALUE) {
        CloseHandle(fileHandle);
        fileHandle = INVALID_HANDLE_VALUE;
    }
    return freed;
}

void CWinUsbDevice::RecordLastError() {
    errorText = SystemErrorText(GetLastError());
}

} // namespace CUsbController
