#pragma once

#include "platform/base/WinTypes.h"

// A window object: the framework's handle on a window of the window system.
class CWnd {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    virtual ~CWnd();

    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object attached to the window, or null when no object is.
    static CWnd* FromHandle(HWND hwnd);
    BOOL Attach(HWND hwnd);
    HWND Detach();

    HWND m_hWnd = nullptr;
};
