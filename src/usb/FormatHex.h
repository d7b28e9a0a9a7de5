#pragma once

#include <string>

#include "platform/base/WinTypes.h"

namespace CUsbController {

// A command's argument as the amplifier reads it: upper-case hexadecimal digits, no leading zeros, no
// prefix, at least one digit.
std::string FormatHex(DWORD value);

} // namespace CUsbController
