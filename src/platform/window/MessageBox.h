#pragma once

#include <string>

#include "platform/window/WinUser.h"

namespace platform::window {

// The caption of a message box shown without one; "Error" until the application sets its own at start-up.
void SetDefaultMessageBoxCaption(std::wstring caption);

// The child windows of a message box that are not its buttons (buttons carry their result as their id).
inline constexpr int messageBoxIconId = 20;
inline constexpr int messageBoxTextId = 0xFFFF;

} // namespace platform::window
