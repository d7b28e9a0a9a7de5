#include "RecordingWindow.h"

#include <memory>

#include "platform/base/PlatformClock.h"
#include "threading/RegisteredMessages.h"

namespace {

constexpr LPCWSTR className = L"RecordingWindow";

ATOM RegisterRecordingClass(WNDPROC procedure) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = className;
    return RegisterClassW(&windowClass);
}

} // namespace

RecordingWindow::RecordingWindow() {
    static const ATOM registered = RegisterRecordingClass(WndProc);
    (void)registered;
    hwnd = CreateWindowExW(0, className, L"recorder", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, this);
}

RecordingWindow::~RecordingWindow() {
    if (IsWindow(hwnd)) {
        DestroyWindow(hwnd);
    }
}

std::vector<std::wstring> RecordingWindow::Lines() const {
    std::vector<std::wstring> lines;
    for (const Received& message : received) {
        if (message.message == Threading::UM_SET_DISPLAY_STRING) {
            lines.push_back(message.line);
        }
    }
    return lines;
}

LRESULT RecordingWindow::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr && (message >= 0xC000 || message == PBM_SETRANGE32 || message == PBM_SETPOS)) {
        std::wstring line;
        if (message == Threading::UM_SET_DISPLAY_STRING && lParam != 0) {
            const std::unique_ptr<std::wstring> owned(reinterpret_cast<std::wstring*>(lParam));
            line = *owned;
        }
        self->received.push_back({message, wParam, lParam, line, GetCurrentThreadId()});
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void PumpMessagesFor(DWORD milliseconds) {
    // A timer of its own, so that the loop wakes up even on a thread that has nothing else to do.
    const UINT_PTR tick = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) {});
    const ULONGLONG end = GetTickCount64() + milliseconds;
    MSG msg;
    while (GetTickCount64() < end && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    KillTimer(nullptr, tick);
}
