#include "platform/base/ErrorText.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_set>

#include "platform/base/WinError.h"

namespace {

struct SystemMessage {
    DWORD code;
    std::wstring_view text;
};

// The system's own texts, line break included, as FormatMessageW delivers them.
constexpr std::array<SystemMessage, 18> systemMessages = {{
    {ERROR_SUCCESS, L"The operation completed successfully.\r\n"},
    {ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified.\r\n"},
    {ERROR_ACCESS_DENIED, L"Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, L"The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, L"Not enough memory resources are available to process this command.\r\n"},
    {ERROR_GEN_FAILURE, L"A device attached to the system is not functioning.\r\n"},
    {ERROR_SHARING_VIOLATION,
     L"The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_INVALID_PARAMETER, L"The parameter is incorrect.\r\n"},
    {ERROR_SEM_TIMEOUT, L"The semaphore timeout period has expired.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, L"The data area passed to a system call is too small.\r\n"},
    {ERROR_MOD_NOT_FOUND, L"The specified module could not be found.\r\n"},
    {ERROR_NO_MORE_ITEMS, L"No more data is available.\r\n"},
    {ERROR_OPERATION_ABORTED,
     L"The I/O operation has been aborted because of either a thread exit or an application request.\r\n"},
    {ERROR_IO_PENDING, L"Overlapped I/O operation is in progress.\r\n"},
    {ERROR_DEVICE_NOT_CONNECTED, L"The device is not connected.\r\n"},
    {ERROR_RESOURCE_NAME_NOT_FOUND, L"The specified resource name cannot be found in the image file.\r\n"},
    {ERROR_INVALID_WINDOW_HANDLE, L"Invalid window handle.\r\n"},
    {ERROR_TIMEOUT, L"This operation returned because the timeout period expired.\r\n"},
}};

constexpr DWORD supportedFlags =
    FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
constexpr DWORD defaultLanguage = 0;

const SystemMessage* FindSystemMessage(DWORD code) {
    const auto found = std::find_if(systemMessages.begin(), systemMessages.end(),
                                    [code](const SystemMessage& message) { return message.code == code; });
    return found == systemMessages.end() ? nullptr : &*found;
}

// The blocks LocalAlloc handed out and LocalFree has not yet released, so that a stray or second release
// is reported instead of corrupting the heap.
class LocalBlocks {
public:
    static LocalBlocks& Get() {
        // Never destroyed: a block may still be released while the process exits.
        static LocalBlocks* const blocks = new LocalBlocks;
        return *blocks;
    }

    void Add(void* block) {
        std::lock_guard guard(lock);
        live.insert(block);
    }

    bool Remove(void* block) {
        std::lock_guard guard(lock);
        return live.erase(block) == 1;
    }

private:
    std::mutex lock;
    std::unordered_set<void*> live;
};

DWORD Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

DWORD CopyToAllocatedBuffer(std::wstring_view text, LPWSTR* target, DWORD minimumSize) {
    const std::size_t characters = std::max<std::size_t>(text.size() + 1, minimumSize);
    auto* const copy = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, characters * sizeof(wchar_t)));
    if (!copy) {
        return 0;
    }
    text.copy(copy, text.size());
    copy[text.size()] = L'\0';
    *target = copy;
    return static_cast<DWORD>(text.size());
}

DWORD CopyToCallerBuffer(std::wstring_view text, LPWSTR target, DWORD size) {
    if (text.size() >= size) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    text.copy(target, text.size());
    target[text.size()] = L'\0';
    return static_cast<DWORD>(text.size());
}

} // namespace

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                     DWORD size, void* /*arguments*/) {
    const bool allocate = (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
    if (allocate && buffer) {
        *reinterpret_cast<LPWSTR*>(buffer) = nullptr;
    }
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & ~supportedFlags) != 0 || source ||
        languageId != defaultLanguage || !buffer) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const SystemMessage* const message = FindSystemMessage(messageId);
    if (!message) {
        return Fail(ERROR_MR_MID_NOT_FOUND);
    }
    return allocate ? CopyToAllocatedBuffer(message->text, reinterpret_cast<LPWSTR*>(buffer), size)
                    : CopyToCallerBuffer(message->text, buffer, size);
}

HLOCAL LocalAlloc(UINT flags, std::size_t bytes) {
    if ((flags & ~LPTR) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A block of no bytes is still a distinct block that LocalFree accepts.
    const std::size_t allocated = std::max<std::size_t>(bytes, 1);
    void* const block = (flags & LMEM_ZEROINIT) ? std::calloc(allocated, 1) : std::malloc(allocated);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    try {
        LocalBlocks::Get().Add(block);
    } catch (const std::bad_alloc&) {
        std::free(block);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return block;
}

HLOCAL LocalFree(HLOCAL memory) {
    if (!memory) {
        return nullptr;
    }
    if (!LocalBlocks::Get().Remove(memory)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    std::free(memory);
    return nullptr;
}
