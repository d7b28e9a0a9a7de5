#include "platform/window/Mnemonics.h"

namespace platform::window {

std::wstring WithoutMnemonics(std::wstring_view text) {
    std::wstring shown;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != L'&') {
            shown += text[index];
        } else if (index + 1 < text.size() && text[index + 1] == L'&') {
            shown += L'&';
            ++index;
        }
    }
    return shown;
}

} // namespace platform::window
