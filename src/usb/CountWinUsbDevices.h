#pragma once

#include "platform/base/WinTypes.h"

namespace CUsbController {

// The number of amplifier interfaces present now; 0 when the class cannot be listed. Every listed
// interface counts, whatever its model or state.
DWORD CountWinUsbDevices();

} // namespace CUsbController
