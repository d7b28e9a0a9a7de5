#pragma once
// Input as a person gives it, from a display or a test. Each call queues messages in the input slot of the
// thread that owns the window and returns; that thread handles them in its message loop. Input reaches only
// a window that is enabled and visible together with every parent up to its top-level window: otherwise the
// call returns FALSE and gives nothing, and input that was queued for a window that has since been disabled
// or hidden is dropped when its turn comes.

#include "platform/window/WinUser.h"

namespace platform::input {

// A left click in the middle of the window: WM_LBUTTONDOWN, then WM_LBUTTONUP. Buttons tell their parent.
BOOL Click(HWND window);
// A key pressed with the window focused (WM_KEYDOWN): VK_RETURN and VK_ESCAPE reach a dialog's modal loop.
BOOL Key(HWND window, WPARAM virtualKey);
// A system-menu command for a top-level window (WM_SYSCOMMAND); the close box is SC_CLOSE.
BOOL SystemCommand(HWND window, WPARAM command);

} // namespace platform::input
