#pragma once

#include "platform/base/WinTypes.h"

namespace CUsbController {

inline constexpr DWORD unsetValue = 0xFFFFFFFF;

// Which firmware the amplifier was last switched to.
enum DeviceMode : DWORD {
    ModeUnknown = 0,
    ModeApplication = 1, // started with "B"
    ModeFlash = 2,       // the bootloader, entered with "b"
};

// What the host knows of the amplifier's memory geometry and current selection, so that a selection is sent
// only when it changes. A count is known when it is neither 0 nor unsetValue; a selection is valid when it
// is below its count.
struct SelectionCache {
    DWORD blockCount = unsetValue;
    DWORD block = unsetValue;
    DWORD pageCount = unsetValue;
    DWORD page = unsetValue;
    DWORD wordsPerPage = unsetValue;
    DWORD wordOffset = unsetValue;
    DWORD bytesPerWord = unsetValue;
    DWORD mode = ModeUnknown;

    static bool IsSet(DWORD count) { return count != 0 && count != unsetValue; }
    DWORD PageBytes() const { return bytesPerWord * wordsPerPage; }

    bool operator==(const SelectionCache&) const = default;
};

} // namespace CUsbController
