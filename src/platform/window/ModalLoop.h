#pragma once

#include "platform/window/WinUser.h"

namespace platform::window {

// Runs the calling thread's message loop until EndModalLoop is called for the window, and returns the
// result given there. The window must belong to the calling thread. Loops nest: a loop ended while another
// runs inside it returns as soon as the inner one has. Enter and Esc are handled as for a dialog
// (IsDialogMessageW). A WM_QUIT ends the loop and is posted again for the loop outside; that, the window's
// destruction, or a window of another thread, make the result -1.
int RunModalLoop(HWND window);
// May be called from any thread, also before the loop starts.
BOOL EndModalLoop(HWND window, int result);

} // namespace platform::window
