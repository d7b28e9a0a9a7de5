#pragma once

#include <algorithm>
#include <string_view>

#include "platform/base/WinTypes.h"

namespace platform::window::detail {

// Copies as much of the text as fits, always terminated; returns the number of characters copied.
inline int CopyText(std::wstring_view text, LPWSTR buffer, int bufferSize) {
    if (buffer == nullptr || bufferSize <= 0) {
        return 0;
    }
    const auto count = std::min(text.size(), static_cast<std::size_t>(bufferSize - 1));
    text.copy(buffer, count);
    buffer[count] = L'\0';
    return static_cast<int>(count);
}

} // namespace platform::window::detail
