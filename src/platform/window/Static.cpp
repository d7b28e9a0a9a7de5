#include "platform/window/Controls.h"
#include "platform/window/Observers.h"
#include "platform/window/WindowManager.h"

namespace platform::window::detail {
namespace {

// Returns the icon shown before.
HICON ReplaceIcon(HWND hwnd, HICON icon) {
    HICON previous = nullptr;
    WindowManager::Get().With(hwnd, [&](Window& window) {
        previous = window.state.icon;
        window.state.icon = icon;
    });
    if (previous != icon) {
        Notify(hwnd, WindowChange::Icon);
    }
    return previous;
}

} // namespace

LRESULT StaticProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case STM_SETICON:
        return reinterpret_cast<LRESULT>(ReplaceIcon(hwnd, reinterpret_cast<HICON>(wParam)));
    case STM_GETICON: {
        HICON icon = nullptr;
        WindowManager::Get().With(hwnd, [&](Window& window) { icon = window.state.icon; });
        return reinterpret_cast<LRESULT>(icon);
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace platform::window::detail
