#include "threading/wruntime_error.h"

#include "platform/base/TextConversion.h"

namespace CUsbController {

wruntime_error::wruntime_error(const std::wstring& text) : std::runtime_error(WideToAnsi(text)), text(text) {}

} // namespace CUsbController
