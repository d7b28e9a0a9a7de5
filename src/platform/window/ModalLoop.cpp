#include "platform/window/ModalLoop.h"

#include <memory>

#include "platform/base/WinError.h"
#include "platform/window/WindowManager.h"

namespace {

using platform::window::detail::Window;
using platform::window::detail::WindowManager;

// The dialog's default push button, else IDOK.
int DefaultButtonId(HWND dialog) {
    WindowManager& manager = WindowManager::Get();
    auto lock = manager.Lock();
    const Window* const window = manager.Find(dialog);
    for (HWND child : window != nullptr ? window->state.children : std::vector<HWND>{}) {
        const Window* const control = manager.Find(child);
        if (control != nullptr && control->state.className == L"Button" &&
            (control->state.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            return static_cast<int>(control->state.id);
        }
    }
    return IDOK;
}

} // namespace

BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
    if (msg == nullptr || msg->message != WM_KEYDOWN ||
        (msg->wParam != VK_RETURN && msg->wParam != VK_ESCAPE) ||
        (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) {
        return FALSE;
    }
    const int id = msg->wParam == VK_RETURN ? DefaultButtonId(dialog) : IDCANCEL;
    HWND const control = GetDlgItem(dialog, id);
    // A disabled button cannot be pressed, not even with a key.
    if (control == nullptr || IsWindowEnabled(control)) {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                     reinterpret_cast<LPARAM>(control));
    }
    return TRUE;
}

namespace platform::window {

int RunModalLoop(HWND hwnd) {
    WindowManager& manager = WindowManager::Get();
    std::shared_ptr<Window> window;
    {
        auto lock = manager.Lock();
        window = manager.Share(hwnd);
        if (!window || !WindowManager::OwnedByCaller(*window)) {
            return -1;
        }
    }
    for (;;) {
        {
            auto lock = manager.Lock();
            if (window->modalResult) {
                const int result = *window->modalResult;
                window->modalResult.reset();
                return result;
            }
            if (manager.Find(hwnd) == nullptr) {
                return -1;
            }
        }
        MSG msg;
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) {
                // The loop outside is to see the WM_QUIT too.
                PostQuitMessage(static_cast<int>(msg.wParam));
            }
            return -1;
        }
        if (!IsDialogMessageW(hwnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

BOOL EndModalLoop(HWND hwnd, int result) {
    bool otherThread = false;
    if (!WindowManager::Get().With(hwnd, [&](Window& window) {
            window.modalResult = result;
            otherThread = !WindowManager::OwnedByCaller(window);
        })) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The loop looks at its result after every message: a message wakes it.
    if (otherThread) {
        PostMessageW(hwnd, WM_NULL, 0, 0);
    }
    return TRUE;
}

} // namespace platform::window
