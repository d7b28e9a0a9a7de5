#include <algorithm>

#include "platform/base/PlatformClock.h"
#include "platform/base/WinError.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowManager.h"

using platform::window::detail::Timer;
using platform::window::detail::Window;
using platform::window::detail::WindowManager;

namespace {

// What SetTimer returns for a timer: its id, except for a window timer of id 0, whose id stays 0 (that is
// what its WM_TIMER carries) while the call returns 1, since 0 means failure.
UINT_PTR ReturnedId(HWND hwnd, UINT_PTR id) {
    return hwnd == nullptr || id != 0 ? id : 1;
}

} // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    WindowManager& manager = WindowManager::Get();
    const auto queue = manager.CurrentQueue();
    if (!queue) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const UINT interval = std::max(elapse, 1u);
    const ULONGLONG due = GetTickCount64() + interval;
    auto lock = manager.Lock();
    if (hwnd != nullptr) {
        const Window* const window = manager.Find(hwnd);
        if (window == nullptr || window->queue != queue) {
            lock.unlock();
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    const auto existing = std::find_if(queue->timers.begin(), queue->timers.end(), [&](const Timer& timer) {
        return timer.hwnd == hwnd && timer.id == id;
    });
    if (existing != queue->timers.end()) {
        *existing = Timer{hwnd, id, interval, procedure, due};
    } else {
        // A thread timer gets an id of its own unless it replaces one of the thread's timers.
        if (hwnd == nullptr) {
            id = manager.NewTimerId();
        }
        queue->timers.push_back(Timer{hwnd, id, interval, procedure, due});
    }
    return ReturnedId(hwnd, id);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    WindowManager& manager = WindowManager::Get();
    auto* const queue = WindowManager::ExistingQueue();
    std::size_t removed = 0;
    if (queue != nullptr) {
        auto lock = manager.Lock();
        removed = std::erase_if(queue->timers,
                                [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
        // Also the value SetTimer returned stops its timer; a timer that has that value as its id wins.
        if (removed == 0) {
            removed = std::erase_if(queue->timers, [&](const Timer& timer) {
                return timer.hwnd == hwnd && ReturnedId(timer.hwnd, timer.id) == id;
            });
        }
    }
    if (removed == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
