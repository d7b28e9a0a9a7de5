#pragma once

#include "platform/base/WinTypes.h"

namespace Threading {

// A window message on its way from any thread to the user-interface thread. A null hwnd means the
// application's main window. Whatever lParam points to belongs to the receiver of the message.
struct WND_MSG {
    WND_MSG(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
        : hwnd(hwnd), message(message), wParam(wParam), lParam(lParam) {}
    virtual ~WND_MSG() = default;

    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

} // namespace Threading
