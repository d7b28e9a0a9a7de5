#include "threading/Progress.h"

#include "platform/window/WinUser.h"
#include "threading/wruntime_error.h"

namespace CUsbController {

Progress::Progress() {
    InitializeCriticalSection(&lastMessageLock);
}

Progress::~Progress() {
    DeleteCriticalSection(&lastMessageLock);
}

HWND Progress::GetParentHwnd() {
    CWnd* const parent = GetParentWnd();
    return parent ? parent->GetSafeHwnd() : nullptr;
}

void Progress::Abort() {
    // The line goes out first, while the flag still lets it through.
    MessageF(L"Aborting...");
    aborted = TRUE;
}

BOOL Progress::IsAborted() {
    return aborted;
}

void Progress::CheckAbort() {
    if (IsAborted()) {
        throw wruntime_error(L"User Abort");
    }
}

std::wstring Progress::GetResultText() {
    if (IsAborted()) {
        return L"User Aborted!";
    }
    EnterCriticalSection(&lastMessageLock);
    std::wstring text = lastMessage;
    LeaveCriticalSection(&lastMessageLock);
    return text;
}

int Progress::ShowMessageBox(std::wstring text, std::wstring caption, UINT type) {
    if (caption.empty()) {
        caption = L"CorvexRoomCorrection";
    }
    return MessageBoxW(GetParentHwnd(), text.c_str(), caption.c_str(), type);
}

void Progress::SetLastMessage(const std::wstring& text) {
    EnterCriticalSection(&lastMessageLock);
    lastMessage = text;
    LeaveCriticalSection(&lastMessageLock);
}

} // namespace CUsbController
