#pragma once
// CreateFileW for device paths, with the Windows shape and values. Only the device interfaces of the
// current USB host (UsbHost.h) can be opened: this is no file system.
//
// Failures, as a program on Windows sees them:
// - a path that names no present device interface (never there, or unplugged since it was listed):
//   ERROR_FILE_NOT_FOUND;
// - a device that another program holds open: ERROR_ACCESS_DENIED, what Windows reports when a WinUSB
//   device is already open elsewhere (its driver admits one opener at a time);
// - a creation disposition other than OPEN_EXISTING, or a template: ERROR_INVALID_PARAMETER.
// The handle is a platform kernel object: CloseHandle closes it.

#include "platform/base/Synchronization.h"
#include "platform/base/WinTypes.h"

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
