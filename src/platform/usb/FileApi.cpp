#include "platform/usb/FileApi.h"

#include "platform/base/WinError.h"
#include "platform/usb/DeviceFile.h"
#include "platform/usb/UsbHost.h"

HANDLE CreateFileW(LPCWSTR fileName, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition, DWORD,
                   HANDLE templateFile) {
    if (fileName == nullptr || creationDisposition != OPEN_EXISTING || templateFile != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    DWORD error = ERROR_SUCCESS;
    auto device = platform::usb::CurrentHost()->Open(fileName, error);
    if (!device) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    return platform::usb::detail::InsertDeviceFile(std::move(device));
}
