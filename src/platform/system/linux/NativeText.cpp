#include "platform/system/linux/NativeText.h"

#include "platform/base/Utf8.h"

#include <cstddef>
#include <optional>

namespace platform::system {
namespace {

static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on this platform");

constexpr char32_t escapeBase = 0xDC00;
constexpr char32_t maximumCodePoint = 0x10FFFF;

bool IsSurrogate(char32_t code) {
    return code >= 0xD800 && code <= 0xDFFF;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The code point of the well-formed sequence at the start of `bytes` and its length, if there is one.
std::optional<std::pair<char32_t, std::size_t>> DecodeOne(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        return std::pair(char32_t{lead}, std::size_t{1});
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (bytes.size() < length) {
        return std::nullopt;
    }
    for (std::size_t index = 1; index < length; ++index) {
        const auto byte = static_cast<unsigned char>(bytes[index]);
        if (!IsContinuation(byte)) {
            return std::nullopt;
        }
        code = (code << 6) | (byte & 0x3F);
    }
    if (code < smallest || code > maximumCodePoint || IsSurrogate(code)) {
        return std::nullopt;
    }
    return std::pair(code, length);
}

} // namespace

std::wstring FromNative(std::string_view bytes) {
    std::wstring text;
    while (!bytes.empty()) {
        if (const auto decoded = DecodeOne(bytes)) {
            text += static_cast<wchar_t>(decoded->first);
            bytes.remove_prefix(decoded->second);
        } else {
            text += static_cast<wchar_t>(escapeBase + static_cast<unsigned char>(bytes[0]));
            bytes.remove_prefix(1);
        }
    }
    return text;
}

std::string ToNative(std::wstring_view text) {
    std::string bytes;
    for (const wchar_t character : text) {
        const auto code = static_cast<char32_t>(character);
        if (code >= escapeBase + 0x80 && code <= escapeBase + 0xFF) {
            bytes += static_cast<char>(code - escapeBase);
        } else if (IsSurrogate(code) || code > maximumCodePoint) {
            bytes += '?';
        } else {
            AppendUtf8(bytes, code);
        }
    }
    return bytes;
}

} // namespace platform::system
