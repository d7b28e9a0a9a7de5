#include "platform/window/ThreadQueue.h"

#include "platform/base/Synchronization.h"
#include "platform/window/WindowManager.h"

namespace platform::window::detail {

ThreadQueue::ThreadQueue(DWORD thread) : thread(thread), wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

ThreadQueue::~ThreadQueue() {
    CloseHandle(wake);
}

void ThreadQueue::Wake() const {
    SetEvent(wake);
}

void ProcessSentMessages(ThreadQueue& queue) {
    WindowManager& manager = WindowManager::Get();
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            auto lock = manager.Lock();
            if (queue.sent.empty()) {
                return;
            }
            sent = std::move(queue.sent.front());
            queue.sent.pop_front();
        }
        LRESULT result = 0;
        try {
            result = manager.Call(sent->hwnd, sent->message, sent->wParam, sent->lParam);
        } catch (...) {
            // The sender must not wait for ever for a procedure that failed.
            manager.Complete(sent, 0);
            throw;
        }
        manager.Complete(sent, result);
    }
}

} // namespace platform::window::detail
