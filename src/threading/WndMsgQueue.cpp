#include "threading/WndMsgQueue.h"

#include <memory>
#include <string>

#include "platform/framework/CWinApp.h"
#include "platform/framework/CWnd.h"
#include "threading/RegisteredMessages.h"

namespace {

// A log line is owned by the window that would have shown it; with that window gone, nobody else frees it.
void FreeUndeliveredPayload(const Threading::WND_MSG& record) {
    if (record.message == Threading::UM_SET_DISPLAY_STRING) {
        delete reinterpret_cast<std::wstring*>(record.lParam);
    }
}

} // namespace

WndMsgQueue WndMsgQueue::instance;

WndMsgQueue::WndMsgQueue() {
    InitializeCriticalSection(&lock);
    timerId = SetTimer(nullptr, 0, 1, TimerProc);
}

WndMsgQueue::~WndMsgQueue() {
    KillTimer(nullptr, timerId);
    DeleteCriticalSection(&lock);
    for (const auto& record : messages) {
        FreeUndeliveredPayload(*record);
    }
}

void WndMsgQueue::Post(Threading::WND_MSG* record) {
    if (record == nullptr) {
        return;
    }
    EnterCriticalSection(&instance.lock);
    instance.messages.emplace_back(record);
    LeaveCriticalSection(&instance.lock);
}

void WndMsgQueue::TimerProc(HWND, UINT, UINT_PTR, DWORD) {
    while (const auto record = instance.TakeFirst()) {
        Deliver(*record);
    }
}

std::unique_ptr<Threading::WND_MSG> WndMsgQueue::TakeFirst() {
    EnterCriticalSection(&lock);
    std::unique_ptr<Threading::WND_MSG> record;
    if (!messages.empty()) {
        record = std::move(messages.front());
        messages.pop_front();
    }
    LeaveCriticalSection(&lock);
    return record;
}

void WndMsgQueue::Deliver(Threading::WND_MSG& record) {
    if (record.hwnd == nullptr) {
        CWnd* const mainWnd = AfxGetMainWnd();
        record.hwnd = mainWnd ? mainWnd->GetSafeHwnd() : nullptr;
    }
    if (!IsWindow(record.hwnd)) {
        FreeUndeliveredPayload(record);
        return;
    }
    SendMessageW(record.hwnd, record.message, record.wParam, record.lParam);
}
