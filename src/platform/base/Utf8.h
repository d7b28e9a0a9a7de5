#pragma once
// UTF-8, the bytes Linux speaks wherever text leaves the program: terminals, pipes, paths and arguments.

#include <string>
#include <string_view>

namespace platform {

// One code point that UTF-8 can carry (not a surrogate half, at most U+10FFFF), as 1 to 4 bytes.
void AppendUtf8(std::string& out, char32_t code);
// A character UTF-8 cannot carry (a lone surrogate half) becomes '?'; where wchar_t is 16 bits wide, a
// surrogate pair is the one character it stands for.
std::string ToUtf8(std::wstring_view text);

} // namespace platform
