#include "platform/base/WinError.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowManager.h"

using platform::window::detail::ThreadQueue;
using platform::window::detail::Window;
using platform::window::detail::WindowManager;

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
    std::shared_ptr<ThreadQueue> queue;
    WindowManager::Get().With(hwnd, [&](Window& window) {
        window.needsPaint = true;
        window.erase = window.erase || erase != FALSE;
        queue = window.queue;
    });
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    queue->Wake();
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    WindowManager& manager = WindowManager::Get();
    bool paint = false;
    if (!manager.With(hwnd,
                      [&](Window& window) { paint = window.needsPaint && manager.IsVisible(window); })) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (paint) {
        SendMessageW(hwnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    RECT rect{};
    bool erase = false;
    if (paint == nullptr || !WindowManager::Get().With(hwnd, [&](Window& window) {
            rect = window.state.rect;
            erase = window.erase;
            window.needsPaint = false;
            window.erase = false;
        })) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* const dc = reinterpret_cast<HDC>(hwnd);
    *paint = PAINTSTRUCT{
        dc, erase ? TRUE : FALSE, RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top}, FALSE, FALSE,
        {}};
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) {
    return TRUE;
}
