#pragma once
// What the fuzz targets share: how a target tells of a fault its oracle found, and how it shows bytes in
// that report.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// Says what was found on standard error and aborts: libFuzzer takes that for a crash and keeps the input,
// and a replay of the input fails its test. A throw would do neither reliably, as a target may catch it.
[[noreturn]] inline void Fault(const std::string& what) {
    std::fprintf(stderr, "fuzz oracle: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// The bytes as a C string literal would write them, cut after `most` of them: a report names inputs that
// are mostly unprintable.
inline std::string Printable(std::string_view bytes, std::size_t most = 80) {
    std::string shown = "\"";
    for (std::size_t index = 0; index < bytes.size() && index < most; ++index) {
        const auto byte = static_cast<unsigned char>(bytes[index]);
        if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte == '"' || byte == '\\') {
            shown += '\\';
            shown += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
        } else {
            static constexpr char digits[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 0xF];
        }
    }
    shown += '"';
    if (bytes.size() > most) {
        shown += "... (" + std::to_string(bytes.size()) + " bytes)";
    }
    return shown;
}

} // namespace fuzz
