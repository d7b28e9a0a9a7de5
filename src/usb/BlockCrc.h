#pragma once

#include "platform/base/WinTypes.h"

namespace CUsbController {

// The protocol's 32-bit block checksum, used for every block transfer and by the device's "D" command: the
// CRC-32 of the bytes most significant bit first (polynomial 0x04C11DB7, initial value 0xFFFFFFFF, no
// reflection), finished with an exclusive-or of 0x04C11DB7 rather than 0xFFFFFFFF.
DWORD BlockCrc(const BYTE* data, DWORD length);

} // namespace CUsbController
