#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/window/ThreadQueue.h"
#include "platform/window/Window.h"

namespace platform::window::detail {

// What taking windows out of the tables leaves to do once the lock is released.
struct Removal {
    std::vector<HWND> destroyed;
    // Windows of other threads whose owner went away.
    std::vector<HWND> orphaned;
    std::vector<std::shared_ptr<SentMessage>> unanswered;
};

// The tables of the window system: windows and thread queues. One lock guards them. It is held only to read
// or change them, never while a window procedure runs, a thread waits or a display is told, so it cannot
// take part in a deadlock and never holds up virtual time.
class WindowManager {
public:
    using WindowTable = std::map<std::uintptr_t, std::shared_ptr<Window>>;

    static WindowManager& Get();

    std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex); }

    // Runs the function on the window's record with the lock held; false when the handle is not a window.
    template <class Function>
    bool With(HWND hwnd, Function&& function) {
        auto lock = Lock();
        Window* const window = Find(hwnd);
        if (window == nullptr) {
            return false;
        }
        function(*window);
        return true;
    }

    // The calling thread's queue, made at its first use; null once the thread is ending.
    std::shared_ptr<ThreadQueue> CurrentQueue();
    // The calling thread's queue if it has one; never makes one.
    static ThreadQueue* ExistingQueue();

    // From here to the next comment: only with the lock held.
    Window* Find(HWND hwnd) const;
    std::shared_ptr<Window> Share(HWND hwnd) const;
    // Every window, in the order of creation.
    const WindowTable& All() const { return windows; }
    Window* Parent(const Window& window) const;
    // The window itself when it is not a child, else the top-level window it is a child of.
    Window& TopLevel(Window& window) const;
    // The window and every parent up to its top-level window are visible.
    bool IsVisible(const Window& window) const;
    bool TakesInput(const Window& window) const;
    static bool OwnedByCaller(const Window& window) { return window.queue.get() == ExistingQueue(); }
    HWND Insert(std::shared_ptr<Window> window);
    // Takes the window and its children out of the tables: their handles turn invalid.
    void Remove(HWND hwnd, Removal& removal);
    std::shared_ptr<ThreadQueue> FindQueue(DWORD thread) const;
    UINT_PTR NewTimerId() { return nextTimerId++; }

    // Without the lock.
    // Calls the window's procedure when the calling thread owns the window, else returns 0.
    LRESULT Call(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Gives a sent message its result and wakes its sender.
    void Complete(const std::shared_ptr<SentMessage>& sent, LRESULT result);
    // Answers the calls left unanswered and tells the observers.
    void Finish(const Removal& removal);
    // The thread of the queue is ending: its windows are taken out without calling their procedures,
    // whoever waits for it is released with 0, and what was queued for it is dropped.
    void ReleaseThread(ThreadQueue& queue);

private:
    WindowManager() = default;

    std::mutex mutex;
    WindowTable windows;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    std::uintptr_t nextHandle = 0x10000;
    UINT_PTR nextTimerId = 1;
};

} // namespace platform::window::detail
