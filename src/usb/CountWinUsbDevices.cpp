#include "usb/CountWinUsbDevices.h"

#include "platform/base/WinError.h"
#include "platform/usb/SetupApi.h"
#include "usb/AmplifierInterfaceClass.h"

namespace CUsbController {

DWORD CountWinUsbDevices() {
    HDEVINFO const set = SetupDiGetClassDevsW(&amplifierInterfaceClass, nullptr, nullptr, amplifierListFlags);
    if (set == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD count = 0;
    for (;; ++count) {
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        interfaceData.cbSize = sizeof interfaceData;
        // Only the end of the list stops the count: an interface that cannot be looked at is still there.
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &amplifierInterfaceClass, count, &interfaceData) &&
            GetLastError() == ERROR_NO_MORE_ITEMS) {
            break;
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    return count;
}

} // namespace CUsbController
