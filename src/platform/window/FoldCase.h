#pragma once

#include <cwctype>
#include <string>
#include <string_view>

namespace platform::window::detail {

// The key under which names that differ only in case are the same name.
inline std::wstring FoldCase(std::wstring_view name) {
    std::wstring folded(name);
    for (wchar_t& character : folded) {
        character = static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(character)));
    }
    return folded;
}

} // namespace platform::window::detail
