#include "platform/framework/CWinThread.h"

#include <memory>

CWinThread::CWinThread(AFX_THREADPROC procedure, LPVOID parameter)
    : m_pfnThreadProc(procedure), m_pThreadParams(parameter) {}

CWinThread::~CWinThread() {
    if (m_hThread != nullptr) {
        CloseHandle(m_hThread);
    }
}

BOOL CWinThread::CreateThread(DWORD creationFlags, UINT stackSize) {
    // Always created suspended, so that the thread never runs before this object knows its handle.
    m_hThread =
        ::CreateThread(nullptr, stackSize, ThreadEntry, this, creationFlags | CREATE_SUSPENDED, &m_nThreadID);
    if (m_hThread == nullptr) {
        return FALSE;
    }
    if ((creationFlags & CREATE_SUSPENDED) == 0) {
        ResumeThread();
    }
    return TRUE;
}

DWORD CWinThread::ResumeThread() {
    return ::ResumeThread(m_hThread);
}

DWORD CWinThread::ThreadEntry(LPVOID parameter) {
    auto* thread = static_cast<CWinThread*>(parameter);
    const UINT exitCode = thread->m_pfnThreadProc(thread->m_pThreadParams);
    if (thread->m_bAutoDelete) {
        delete thread;
    }
    return exitCode;
}

CWinThread* AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter, int, UINT stackSize,
                           DWORD creationFlags, LPSECURITY_ATTRIBUTES) {
    auto thread = std::make_unique<CWinThread>(procedure, parameter);
    if (!thread->CreateThread(creationFlags, stackSize)) {
        return nullptr;
    }
    return thread.release();
}
