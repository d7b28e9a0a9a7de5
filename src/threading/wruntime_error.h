#pragma once

#include <stdexcept>
#include <string>

namespace CUsbController {

// The installer's own exception: a wide text, readable through what() in the system's ANSI code page.
class wruntime_error : public std::runtime_error {
public:
    explicit wruntime_error(const std::wstring& text);

    const std::wstring& wwhat() const noexcept { return text; }

private:
    std::wstring text;
};

} // namespace CUsbController
