#include <map>
#include <mutex>
#include <string>

#include "platform/base/WinError.h"
#include "platform/window/FoldCase.h"
#include "platform/window/WinUser.h"

namespace {

class MessageNames {
public:
    // 0 once the range is used up.
    UINT Register(LPCWSTR name) {
        std::lock_guard guard(mutex);
        const std::wstring key = platform::window::detail::FoldCase(name);
        if (const auto found = numbers.find(key); found != numbers.end()) {
            return found->second;
        }
        if (next > lastNumber) {
            return 0;
        }
        numbers.emplace(key, next);
        return next++;
    }

private:
    static constexpr UINT lastNumber = 0xFFFF;

    std::mutex mutex;
    std::map<std::wstring, UINT> numbers;
    UINT next = 0xC000;
};

MessageNames& Names() {
    // Never destroyed, and ready for static initialisation in any module.
    static MessageNames* const names = new MessageNames;
    return *names;
}

} // namespace

UINT RegisterWindowMessageW(LPCWSTR name) {
    if (name == nullptr || *name == L'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Names().Register(name);
}
