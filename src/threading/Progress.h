#pragma once

#include <atomic>
#include <string>

#include "platform/base/Synchronization.h"
#include "platform/base/WideFormat.h"
#include "platform/base/WinTypes.h"
#include "platform/framework/CWnd.h"

namespace CUsbController {

// What a run reports (log lines, a count for the progress bar) and how the user's Abort reaches it. The
// last line accepted is the reason shown when the run fails.
class Progress {
public:
    Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    virtual ~Progress();

    virtual void SetRange(int count) = 0;
    virtual void Step(int count) = 0;
    virtual void Message(std::wstring text) = 0;
    virtual CWnd* GetParentWnd() = 0;
    virtual HWND GetParentHwnd();
    virtual void Abort();
    virtual BOOL IsAborted();
    virtual void CheckAbort();
    virtual std::wstring GetResultText();
    virtual int ShowMessageBox(std::wstring text, std::wstring caption, UINT type);

    // printf-style, with the wide meaning of %s and %c; throws std::invalid_argument for a bad format.
    template <class... Args>
    void MessageF(LPCWSTR format, const Args&... args) {
        Message(FormatW(format, args...));
    }

protected:
    void SetLastMessage(const std::wstring& text);

    // Set on the user-interface thread while the worker reads it.
    std::atomic<BOOL> aborted = FALSE;

private:
    // Written by the worker's Message and by Abort on the user-interface thread.
    std::wstring lastMessage;
    CRITICAL_SECTION lastMessageLock;
};

} // namespace CUsbController
