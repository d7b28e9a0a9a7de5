#pragma once
// Conversion between wide text and the system's ANSI code page, which is Windows-1252 here. Embedded NULs
// pass through in both directions.

#include <string>
#include <string_view>

std::wstring AnsiToWide(std::string_view text);
// A wide character that the code page cannot represent becomes '?', the system's default character.
std::string WideToAnsi(std::wstring_view text);
