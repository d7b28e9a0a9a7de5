#include <string>

#include "platform/window/CopyText.h"
#include "platform/window/Observers.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowManager.h"

namespace {

using platform::window::WindowChange;
using platform::window::detail::Window;
using platform::window::detail::WindowManager;

void StoreText(HWND hwnd, LPCWSTR text) {
    const std::wstring value = text != nullptr ? text : L"";
    bool changed = false;
    WindowManager::Get().With(hwnd, [&](Window& window) {
        changed = window.state.text != value;
        window.state.text = value;
    });
    if (changed) {
        platform::window::detail::Notify(hwnd, WindowChange::Text);
    }
}

std::wstring TextOf(HWND hwnd) {
    std::wstring text;
    WindowManager::Get().With(hwnd, [&](Window& window) { text = window.state.text; });
    return text;
}

} // namespace

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: {
        const auto* const create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        StoreText(hwnd, create != nullptr ? create->lpszName : nullptr);
        return TRUE;
    }
    case WM_SETTEXT:
        StoreText(hwnd, reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    case WM_GETTEXT:
        return platform::window::detail::CopyText(TextOf(hwnd), reinterpret_cast<LPWSTR>(lParam),
                                                  static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(TextOf(hwnd).size());
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are the system's own.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
        }
        return 0;
    default:
        return 0;
    }
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return procedure != nullptr ? procedure(hwnd, message, wParam, lParam) : 0;
}
