#include <memory>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/window/Observers.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowClasses.h"
#include "platform/window/WindowManager.h"

namespace {

using platform::window::WindowChange;
using platform::window::detail::Notify;
using platform::window::detail::Removal;
using platform::window::detail::ThreadQueue;
using platform::window::detail::Window;
using platform::window::detail::WindowClass;
using platform::window::detail::WindowManager;

RECT RectOf(int x, int y, int width, int height) {
    const auto value = [](int given) { return given == CW_USEDEFAULT ? 0 : given; };
    return RECT{value(x), value(y), value(x) + value(width), value(y) + value(height)};
}

// Links a new window to its parent (a child) or owner (a top-level window given a parent): returns the error
// that forbids it, or ERROR_SUCCESS.
DWORD Link(WindowManager& manager, Window& window, HWND parent, HMENU menu) {
    if ((window.state.style & WS_CHILD) != 0) {
        const Window* const parentWindow = manager.Find(parent);
        if (parentWindow == nullptr) {
            return ERROR_INVALID_WINDOW_HANDLE;
        }
        if (parentWindow->queue != window.queue) {
            return ERROR_ACCESS_DENIED;
        }
        window.state.parent = parent;
        window.state.id = reinterpret_cast<UINT_PTR>(menu);
    } else if (parent != nullptr) {
        Window* const ownerWindow = manager.Find(parent);
        if (ownerWindow == nullptr) {
            return ERROR_INVALID_WINDOW_HANDLE;
        }
        window.state.owner = manager.TopLevel(*ownerWindow).state.hwnd;
    }
    return ERROR_SUCCESS;
}

// The record of a new window, not yet in the tables.
std::shared_ptr<Window> MakeWindowRecord(const std::shared_ptr<ThreadQueue>& queue,
                                         const WindowClass& windowClass, DWORD exStyle, DWORD style,
                                         const RECT& rect) {
    auto window = std::make_shared<Window>();
    window->queue = queue;
    window->procedure = windowClass.procedure;
    window->extraBytes.resize(static_cast<std::size_t>(windowClass.extraBytes));
    window->needsPaint = true;
    window->erase = true;
    window->state.thread = queue->thread;
    window->state.className = windowClass.name;
    window->state.style = style;
    window->state.exStyle = exStyle;
    window->state.rect = rect;
    return window;
}

// Links the record and puts it into the tables, which gives it its handle; null, with the last error set,
// when it may not be linked.
HWND AddWindow(std::shared_ptr<Window> window, HWND parent, HMENU menu) {
    WindowManager& manager = WindowManager::Get();
    auto lock = manager.Lock();
    const DWORD error = Link(manager, *window, parent, menu);
    if (error != ERROR_SUCCESS) {
        lock.unlock();
        SetLastError(error);
        return nullptr;
    }
    return manager.Insert(std::move(window));
}

// WM_NCCREATE, then WM_CREATE; the window is destroyed when its procedure refuses either.
HWND RunCreation(HWND hwnd, CREATESTRUCTW& create) {
    const auto createParameter = reinterpret_cast<LPARAM>(&create);
    if (SendMessageW(hwnd, WM_NCCREATE, 0, createParameter) == FALSE ||
        SendMessageW(hwnd, WM_CREATE, 0, createParameter) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // A procedure may have destroyed its window while creating it.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// Marks the window as on its way out; false when it already was.
bool Claim(HWND hwnd) {
    bool claimed = false;
    WindowManager::Get().With(hwnd, [&](Window& window) {
        claimed = !window.destroying;
        window.destroying = true;
    });
    return claimed;
}

// The window is claimed already: WM_DESTROY goes to it before its children, WM_NCDESTROY after them.
void DestroyTree(HWND hwnd) {
    WindowManager& manager = WindowManager::Get();
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    manager.With(hwnd, [&](Window& window) { children = window.state.children; });
    for (HWND child : children) {
        if (Claim(child)) {
            DestroyTree(child);
        }
    }
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    Removal removal;
    {
        auto lock = manager.Lock();
        manager.Remove(hwnd, removal);
    }
    manager.Finish(removal);
}

} // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
    const auto queue = WindowManager::Get().CurrentQueue();
    const auto windowClass = platform::window::detail::FindWindowClass(className);
    if (!queue || !windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HWND const hwnd = AddWindow(
        MakeWindowRecord(queue, *windowClass, exStyle, style, RectOf(x, y, width, height)), parent, menu);
    if (hwnd == nullptr) {
        return nullptr;
    }
    Notify(hwnd, WindowChange::Created);
    CREATESTRUCTW create{parameter,  instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    return RunCreation(hwnd, create);
}

BOOL DestroyWindow(HWND hwnd) {
    WindowManager& manager = WindowManager::Get();
    DWORD error = ERROR_SUCCESS;
    bool claimed = false;
    std::vector<HWND> owned;
    {
        auto lock = manager.Lock();
        Window* const window = manager.Find(hwnd);
        if (window == nullptr) {
            error = ERROR_INVALID_WINDOW_HANDLE;
        } else if (!WindowManager::OwnedByCaller(*window)) {
            error = ERROR_ACCESS_DENIED;
        } else if (!window->destroying) {
            window->destroying = true;
            claimed = true;
            for (const auto& [key, other] : manager.All()) {
                if (other->state.owner == hwnd && other->queue == window->queue) {
                    owned.push_back(other->state.hwnd);
                }
            }
        }
    }
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    if (claimed) {
        for (HWND ownedWindow : owned) {
            DestroyWindow(ownedWindow);
        }
        DestroyTree(hwnd);
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    WindowManager& manager = WindowManager::Get();
    auto lock = manager.Lock();
    return manager.Find(hwnd) != nullptr ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    WindowManager& manager = WindowManager::Get();
    auto lock = manager.Lock();
    const Window* const window = manager.Find(hwnd);
    for (const Window* current = window ? manager.Parent(*window) : nullptr; current != nullptr;
         current = manager.Parent(*current)) {
        if (current->state.hwnd == parent) {
            return TRUE;
        }
    }
    return FALSE;
}
