#pragma once

#include <memory>
#include <string>

#include "platform/window/WinUser.h"

namespace platform::window::detail {

struct WindowClass {
    std::wstring name;
    WNDPROC procedure;
    int extraBytes;
};

// Null for a name that no class has (names compare without regard to case).
std::shared_ptr<const WindowClass> FindWindowClass(LPCWSTR name);

} // namespace platform::window::detail
