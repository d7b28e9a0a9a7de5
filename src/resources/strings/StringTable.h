#pragma once

#include <string>

#include "platform/base/WinTypes.h"

namespace resources {

// The text of a string resource; empty for a number the table does not hold.
std::wstring LoadString(UINT id);

} // namespace resources
