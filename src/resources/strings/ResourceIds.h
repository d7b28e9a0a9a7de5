#pragma once
// Numbers of the program's resources, as the string table and the dialog templates know them.

#include "platform/base/WinTypes.h"

inline constexpr UINT IDS_UNKNOWN_ERROR = 142;
