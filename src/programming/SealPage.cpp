#include "programming/SealPage.h"

#include "usb/BlockCrc.h"

namespace CUsbController {

namespace {

constexpr DWORD checksumBytes = 4;

} // namespace

bool SealPage(BYTE* buffer, DWORD length) {
    if (length < checksumBytes) {
        return false;
    }
    const DWORD covered = length - checksumBytes;
    const DWORD checksum = BlockCrc(buffer, covered);
    for (DWORD index = 0; index < checksumBytes; ++index) {
        buffer[covered + index] = static_cast<BYTE>(checksum >> (8 * index));
    }
    return true;
}

} // namespace CUsbController
