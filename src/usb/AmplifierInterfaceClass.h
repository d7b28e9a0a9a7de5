#pragma once

#include "platform/usb/SetupApi.h"

namespace CUsbController {

// Every present device interface of this class is an amplifier, whatever its model.
inline constexpr GUID amplifierInterfaceClass{
    0xC20D59CF, 0xACE4, 0x4685, {0x8C, 0x16, 0x01, 0xCE, 0xB6, 0x97, 0x93, 0xEB}};

// The interfaces that are present, as SetupAPI lists them.
inline constexpr DWORD amplifierListFlags = DIGCF_PRESENT | DIGCF_PROFILE | DIGCF_DEVICEINTERFACE;

} // namespace CUsbController
