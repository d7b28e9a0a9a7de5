#include "platform/usb/SetupApi.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/usb/HandleTable.h"
#include "platform/usb/UsbHost.h"

namespace {

struct DeviceInfoSet {
    GUID interfaceClass;
    std::vector<std::wstring> paths;
};

platform::usb::detail::HandleTable<DeviceInfoSet>& Sets() {
    static platform::usb::detail::HandleTable<DeviceInfoSet> sets(1);
    return sets;
}

std::shared_ptr<DeviceInfoSet> FindSet(HDEVINFO set) {
    auto found = Sets().Find(set);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return found;
}

constexpr std::size_t pathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);

} // namespace

HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, LPCWSTR, HWND, DWORD flags) {
    if (classGuid == nullptr || (flags & DIGCF_DEVICEINTERFACE) == 0 || (flags & DIGCF_ALLCLASSES) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto set = std::make_shared<DeviceInfoSet>(
        DeviceInfoSet{*classGuid, platform::usb::CurrentHost()->InterfacePaths(*classGuid)});
    return Sets().Insert(std::move(set));
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA*, const GUID* interfaceClassGuid,
                                 DWORD memberIndex, SP_DEVICE_INTERFACE_DATA* interfaceData) {
    const auto found = FindSet(set);
    if (!found) {
        return FALSE;
    }
    if (interfaceClassGuid == nullptr || interfaceData == nullptr ||
        interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (*interfaceClassGuid != found->interfaceClass || memberIndex >= found->paths.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    interfaceData->InterfaceClassGuid = found->interfaceClass;
    interfaceData->Flags = SPINT_ACTIVE;
    interfaceData->Reserved = memberIndex;
    return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                      LPDWORD requiredSize, SP_DEVINFO_DATA*) {
    const auto found = FindSet(set);
    if (!found) {
        return FALSE;
    }
    if (interfaceData == nullptr || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) ||
        interfaceData->Reserved >= found->paths.size() || (detail == nullptr && detailSize != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::wstring& path = found->paths[interfaceData->Reserved];
    const std::size_t pathBytes = (path.size() + 1) * sizeof(WCHAR);
    const auto needed = static_cast<DWORD>(pathOffset + pathBytes);
    if (requiredSize != nullptr) {
        *requiredSize = needed;
    }
    if (detail != nullptr && detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (detailSize < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // The path runs past the one declared character into the space the caller allocated.
    std::memcpy(reinterpret_cast<BYTE*>(detail) + pathOffset, path.c_str(), pathBytes);
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) {
    if (!Sets().Take(set)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
