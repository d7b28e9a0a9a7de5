#include "threading/MultiThreadedProgress.h"

#include "platform/window/WinUser.h"
#include "threading/RegisteredMessages.h"
#include "threading/WndMsgQueue.h"

namespace CUsbController {

MultiThreadedProgress::MultiThreadedProgress(HWND parentHwnd, CProgressCtrl* progressCtrl)
    : parentHwnd(parentHwnd), progressCtrl(progressCtrl) {
    SetRange(0);
}

void MultiThreadedProgress::SetRange(int count) {
    if (IsAborted()) {
        return;
    }
    range = count;
    position = 0;
    PostToProgressBar(PBM_SETRANGE32, 0, count);
}

void MultiThreadedProgress::Step(int count) {
    if (IsAborted()) {
        return;
    }
    position += count;
    PostToProgressBar(PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void MultiThreadedProgress::Message(std::wstring text) {
    if (IsAborted()) {
        return;
    }
    SetLastMessage(text);
    // The dialog's handler takes ownership of the line and deletes it.
    auto* const line = new std::wstring(std::move(text));
    WndMsgQueue::Post(new Threading::WND_MSG(parentHwnd, Threading::UM_SET_DISPLAY_STRING, 0,
                                             reinterpret_cast<LPARAM>(line)));
}

CWnd* MultiThreadedProgress::GetParentWnd() {
    return CWnd::FromHandle(parentHwnd);
}

void MultiThreadedProgress::PostToProgressBar(UINT message, WPARAM wParam, LPARAM lParam) {
    // The handle is read at each report. Without a bar window the record would go to the main window,
    // which a null handle stands for.
    HWND const bar = progressCtrl ? progressCtrl->GetSafeHwnd() : nullptr;
    if (bar != nullptr) {
        WndMsgQueue::Post(new Threading::WND_MSG(bar, message, wParam, lParam));
    }
}

} // namespace CUsbController
