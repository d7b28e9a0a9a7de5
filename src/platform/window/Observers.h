#pragma once

#include "platform/window/Display.h"

namespace platform::window::detail {

// Tells the attached display and every ChangeWatch. Never called with the window manager's lock held.
void Notify(HWND hwnd, WindowChange change);

} // namespace platform::window::detail
