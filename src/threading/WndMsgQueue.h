#pragma once

#include <deque>
#include <memory>

#include "platform/base/Synchronization.h"
#include "platform/window/WinUser.h"
#include "threading/WND_MSG.h"

// The process-wide queue of window messages from any thread to the user-interface thread, which delivers
// them on a 1 ms thread timer. The one instance is created by static initialisation on the main thread.
class WndMsgQueue {
public:
    WndMsgQueue(const WndMsgQueue&) = delete;
    WndMsgQueue& operator=(const WndMsgQueue&) = delete;
    ~WndMsgQueue();

    // Takes ownership of the record; a null record is ignored. Never waits for the user-interface thread.
    static void Post(Threading::WND_MSG* record);
    static void TimerProc(HWND hwnd, UINT message, UINT_PTR timerId, DWORD time);

private:
    WndMsgQueue();

    static WndMsgQueue instance;

    std::unique_ptr<Threading::WND_MSG> TakeFirst();
    static void Deliver(Threading::WND_MSG& record);

    CRITICAL_SECTION lock;
    std::deque<std::unique_ptr<Threading::WND_MSG>> messages;
    UINT_PTR timerId;
};
