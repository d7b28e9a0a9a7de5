#pragma once
// What a window looks like from outside its thread: the state that a display renders and the robot reads.
// Reading it never sends a message and never waits for the window's thread.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/window/WinUser.h"

namespace platform::window {

struct ProgressBarState {
    int low = 0;
    int high = 100;
    int position = 0;

    bool operator==(const ProgressBarState&) const = default;
};

// What a standard control keeps besides the common window state; std::monostate for other windows.
using ControlState = std::variant<std::monostate, ProgressBarState>;

struct WindowState {
    HWND hwnd = nullptr;
    DWORD thread = 0;
    std::wstring className;
    std::wstring text;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0;
    // Relative to the parent's client area for a child, on the screen for a top-level window.
    RECT rect{};
    HWND parent = nullptr;
    HWND owner = nullptr;
    // In z-order, which is the order of creation.
    std::vector<HWND> children;
    HICON icon = nullptr;
    ControlState control;

    bool Enabled() const { return (style & WS_DISABLED) == 0; }
    // The window's own flag; IsWindowVisible also asks its parents.
    bool Visible() const { return (style & WS_VISIBLE) != 0; }
};

// Nothing for a handle that is not (or no longer) a window.
std::optional<WindowState> QueryWindow(HWND hwnd);
// Every window that is not a child, in the order of creation.
std::vector<HWND> TopLevelWindows();

} // namespace platform::window
