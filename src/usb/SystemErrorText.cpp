#include "usb/SystemErrorText.h"

#include <memory>
#include <string_view>

#include "platform/base/ErrorText.h"
#include "resources/strings/ResourceIds.h"
#include "resources/strings/StringTable.h"

namespace CUsbController {
namespace {

struct LocalMemoryRelease {
    void operator()(WCHAR* text) const { LocalFree(text); }
};

} // namespace

std::wstring SystemErrorText(DWORD code) {
    LPWSTR buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                                        code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    if (length == 0) {
        return resources::LoadString(IDS_UNKNOWN_ERROR);
    }
    const std::unique_ptr<WCHAR, LocalMemoryRelease> owned(buffer);
    // The system's texts end in a line break, and a few run on over further lines: the first line says it.
    const std::wstring_view text(owned.get(), length);
    return std::wstring(text.substr(0, text.find(L'\r')));
}

} // namespace CUsbController
