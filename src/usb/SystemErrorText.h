#pragma once

#include <string>

#include "platform/base/WinTypes.h"

namespace CUsbController {

// The system's text for a Windows error code, cut at its first line break; "Unknown Error" for a code the
// system has no text for. Every failure of the USB layers is recorded in these words.
std::wstring SystemErrorText(DWORD code);

} // namespace CUsbController
