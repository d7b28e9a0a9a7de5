#pragma once

#include "platform/base/Synchronization.h"
#include "platform/base/Threads.h"
#include "platform/base/WinTypes.h"

class CWnd;

using AFX_THREADPROC = UINT (*)(LPVOID parameter);

// A framework thread object. With m_bAutoDelete set (the default) the object deletes itself when its
// thread ends; the owner of a thread it wants to wait for switches that off before resuming it.
class CWinThread {
public:
    CWinThread(AFX_THREADPROC procedure, LPVOID parameter);
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    virtual ~CWinThread();

    BOOL CreateThread(DWORD creationFlags, UINT stackSize);
    DWORD ResumeThread();

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
    CWnd* m_pMainWnd = nullptr;

protected:
    CWinThread() = default;

private:
    static DWORD ThreadEntry(LPVOID thread);

    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
};

// Returns null when the thread cannot be created.
CWinThread* AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD creationFlags = 0,
                           LPSECURITY_ATTRIBUTES attributes = nullptr);
