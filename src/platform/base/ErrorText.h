#pragma once
// The system's texts for error codes, fetched the way Windows programs fetch them: FormatMessageW from the
// system's message table, into a caller's buffer or into one that LocalFree releases.

#include <cstddef>

#include "platform/base/WinTypes.h"

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

// The code has no text in the system's message table.
inline constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;
inline constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// Only system messages in the default language (0) are available: `flags` must hold
// FORMAT_MESSAGE_FROM_SYSTEM and may add FORMAT_MESSAGE_ALLOCATE_BUFFER and FORMAT_MESSAGE_IGNORE_INSERTS;
// `source` must be null. With FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is really an LPWSTR* that receives a
// LocalAlloc'ed text of at least `size` characters (null on failure); otherwise the text is copied into
// `buffer`, which holds `size` characters. The texts carry no inserts, so `arguments` is never read.
// Returns the length of the text without its terminator, or 0 with the reason in GetLastError.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                     DWORD size, void* arguments);

// Fixed memory only (LMEM_FIXED, optionally LMEM_ZEROINIT); null with the reason in GetLastError on failure.
HLOCAL LocalAlloc(UINT flags, std::size_t bytes);
// Returns null when the memory is released (or `memory` is null); returns `memory` with
// ERROR_INVALID_HANDLE when it is not a live LocalAlloc block, which is then left alone.
HLOCAL LocalFree(HLOCAL memory);
