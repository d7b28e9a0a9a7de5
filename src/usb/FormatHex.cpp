/*
 * Formats a DWORD as upper-case hex; nine bytes hold eight digits plus the terminator.
 */
#include "usb/FormatHex.h"

#include <cstdio>

namespace CUsbController {

std::string FormatHex(DWORD value) {
    char text[9];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

} // namespace CUsbController
