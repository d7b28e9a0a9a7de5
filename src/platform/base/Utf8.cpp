/*
 * Encodes code points as UTF-8 and converts wide text, joining surrogate pairs into one code point
 * and replacing lone halves or values past U+10FFFF with '?'.
 */
#include "platform/base/Utf8.h"

namespace platform {
namespace {

bool IsHighSurrogate(char32_t code) {
    return code >= 0xD800 && code <= 0xDBFF;
}

bool IsLowSurrogate(char32_t code) {
    return code >= 0xDC00 && code <= 0xDFFF;
}

} // namespace

void AppendUtf8(std::string& out, char32_t code) {
    // Thresholds pick the byte count: 0x20AC lies below 0x10000, so it takes three bytes, 0xE2
    // 0x82 0xAC.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string ToUtf8(std::wstring_view text) {
    std::string out;
    // One byte per unit is only a starting size; longer encodings grow the string.
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        auto code = static_cast<char32_t>(text[index]);
        // Where wchar_t is 16 bits wide, characters beyond the first plane come as surrogate pairs.
        if (IsHighSurrogate(code) && index + 1 < text.size() &&
            IsLowSurrogate(static_cast<char32_t>(text[index + 1]))) {
            // For the pair 0xD83D 0xDE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and
            // the low half is consumed.
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(text[++index]) - 0xDC00);
        } else if (IsHighSurrogate(code) || IsLowSurrogate(code) || code > 0x10FFFF) {
            code = U'?';
        }
        AppendUtf8(out, code);
    }
    return out;
}

} // namespace platform
