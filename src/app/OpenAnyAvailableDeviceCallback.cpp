#include "app/OpenAnyAvailableDeviceCallback.h"

#include <vector>

namespace CUsbController {

BOOL OpenAnyAvailableDeviceCallback::Open(std::wstring& errorText) {
    errorText.clear();
    if (comm == nullptr) {
        errorText = L"Internal Application error = 5B335190-F7E0-4326-A130-352EE05460FA";
        return FALSE;
    }
    std::vector<std::wstring> names;
    if (comm->OpenAnyAvailableDevice(&names)) {
        return TRUE;
    }
    if (comm->IsOpen() && comm->config != nullptr) {
        return TRUE;
    }
    errorText =
        L"Failed to find a valid Dorvan. If your Dorvan is connected via USB to the PC please check that "
        L"it is also connected to AC power and try again.\r\n\r\n";
    if (!names.empty()) {
        errorText += L"The following known device(s) were connected but are not responding via usb (check AC "
                     L"power to the device):\r\n";
        for (const std::wstring& name : names) {
            errorText += L"\t" + name + L"\r\n";
        }
    }
    return FALSE;
}

void OpenAnyAvailableDeviceCallback::Close() {
    if (comm != nullptr) {
        comm->Close();
    }
}

BOOL OpenAnyAvailableDeviceCallback::CountDevices(DWORD& total, DWORD& inUse, DWORD& unrecognized,
                                                  DWORD& recognized) {
    return comm != nullptr ? comm->CountDevices(total, inUse, unrecognized, recognized) : FALSE;
}

BOOL OpenAnyAvailableDeviceCallback::GetFirmwareVersion(FirmwareVersion& version) {
    return comm != nullptr && comm->BootApplication() ? comm->ReadFirmwareVersion(version) : FALSE;
}

const BaseConfig* OpenAnyAvailableDeviceCallback::GetDeviceConfig() {
    return comm != nullptr ? comm->config : nullptr;
}

} // namespace CUsbController
