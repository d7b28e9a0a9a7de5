#pragma once
// Events, waits and critical sections with the Windows calls' shapes and results. Every wait goes through
// the platform clock, so that tests on virtual time never wait on the wall clock.

#include <memory>

#include "platform/base/WinTypes.h"

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

namespace platform::detail {
class CriticalSectionObject;
}

// Holds its kernel object between InitializeCriticalSection and DeleteCriticalSection.
struct CRITICAL_SECTION {
    std::shared_ptr<platform::detail::CriticalSectionObject> object;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

// Named events are not supported: a name fails with ERROR_INVALID_PARAMETER.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
BOOL CloseHandle(HANDLE object);

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// Waits for any one of the objects (waitAll must be FALSE); when several are signalled the first in the
// list wins and only that one is consumed.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
