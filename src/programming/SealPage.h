#pragma once

#include "platform/base/WinTypes.h"

namespace CUsbController {

// Closes a customization page with the block checksum of all its bytes but the last four, stored in those
// four least significant byte first. False, with the page unchanged, when it has no room for the checksum.
bool SealPage(BYTE* buffer, DWORD length);

} // namespace CUsbController
