#pragma once
// A control's text as it is drawn: a single '&' marks the next character as the control's access key and
// is not drawn itself; "&&" draws one '&'.

#include <string>
#include <string_view>

namespace platform::window {

std::wstring WithoutMnemonics(std::wstring_view text);

} // namespace platform::window
