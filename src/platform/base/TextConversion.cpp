#include "platform/base/TextConversion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace {

// Windows-1252 differs from Latin-1 only in the bytes 0x80 to 0x9F. The five bytes it leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, as the system does it.
constexpr std::array<wchar_t, 32> highControlBlock = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
constexpr unsigned char highControlFirst = 0x80;
constexpr unsigned char highControlLast = 0x9F;
constexpr char defaultCharacter = '?';

wchar_t ToWide(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    if (value >= highControlFirst && value <= highControlLast) {
        return highControlBlock[value - highControlFirst];
    }
    return static_cast<wchar_t>(value);
}

char ToAnsi(wchar_t character) {
    const auto found = std::find(highControlBlock.begin(), highControlBlock.end(), character);
    if (found != highControlBlock.end()) {
        return static_cast<char>(highControlFirst + std::distance(highControlBlock.begin(), found));
    }
    const auto code = static_cast<std::uint32_t>(character);
    const bool sameInLatin1 = code < highControlFirst || (code > highControlLast && code <= 0xFF);
    return sameInLatin1 ? static_cast<char>(code) : defaultCharacter;
}

} // namespace

std::wstring AnsiToWide(std::string_view text) {
    std::wstring wide(text.size(), L'\0');
    std::transform(text.begin(), text.end(), wide.begin(), ToWide);
    return wide;
}

std::string WideToAnsi(std::wstring_view text) {
    std::string ansi(text.size(), '\0');
    std::transform(text.begin(), text.end(), ansi.begin(), ToAnsi);
    return ansi;
}
