#pragma once
// Window texts as the bytes a terminal shows: UTF-8, whatever the locale says, since every terminal and
// pipe reader the console serves speaks it.

#include <string>
#include <string_view>

namespace platform::display::console {

// A character UTF-8 cannot carry (a lone surrogate half) becomes '?'.
std::string ToUtf8(std::wstring_view text);

} // namespace platform::display::console
