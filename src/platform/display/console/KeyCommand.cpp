/*
 * Turns terminal bytes and script words into key commands, a command into input for the active
 * window, and that input into a call of the input module. Digits, letters and capitals index, from
 * 0, the view's clickables, list entries and menu commands, each capped at the keys that exist: 9,
 * 26 and 23.
 */
#include "platform/display/console/KeyCommand.h"

#include <algorithm>

#include "platform/window/Input.h"

namespace platform::display::console {
namespace {

constexpr char escape = '\x1b';
constexpr std::size_t digits = 9;
constexpr std::size_t letters = 26;
// 'A' to 'W' is 23 letters; the check in SingleKey stops before 'X', which is the close box, so
// 'Y' and 'Z' give nothing.
constexpr std::size_t menuLetters = 'W' - 'A' + 1;

std::optional<KeyCommand> SingleKey(char key) {
    if (key >= '1' && key <= '9') {
        return KeyCommand{KeyCommand::Kind::Control, static_cast<std::size_t>(key - '1')};
    }
    if (key >= 'a' && key <= 'z') {
        return KeyCommand{KeyCommand::Kind::Entry, static_cast<std::size_t>(key - 'a')};
    }
    if (key >= 'A' && key < static_cast<char>('A' + menuLetters)) {
        return KeyCommand{KeyCommand::Kind::MenuCommand, static_cast<std::size_t>(key - 'A')};
    }
    if (key == 'X') {
        return KeyCommand{KeyCommand::Kind::Close};
    }
    return std::nullopt;
}

// The length of the escape sequence at the start of the bytes: ESC [ parameters final byte, or ESC O and
// one byte. 0 when the ESC stands alone.
std::size_t SequenceLength(std::string_view bytes) {
    // ESC followed by anything but '[' or 'O' gives 0 too: the caller takes the ESC as the Esc key
    // and reads the next byte as a key of its own.
    if (bytes.size() < 2 || (bytes[1] != '[' && bytes[1] != 'O')) {
        return 0;
    }
    if (bytes[1] == 'O') {
        return std::min<std::size_t>(3, bytes.size());
    }
    // CSI parameters run up to a final byte in 0x40..0x7E, which is included: ESC [ 1 ; 5 A is six
    // bytes. With no final byte in this read, the rest of the read is taken.
    const auto end =
        std::find_if(bytes.begin() + 2, bytes.end(), [](char byte) { return byte >= 0x40 && byte <= 0x7E; });
    return end == bytes.end() ? bytes.size() : static_cast<std::size_t>(end - bytes.begin()) + 1;
}

} // namespace

std::vector<std::optional<KeyCommand>> TerminalKeys(std::string_view bytes) {
    std::vector<std::optional<KeyCommand>> keys;
    while (!bytes.empty()) {
        const char key = bytes.front();
        std::size_t used = 1;
        if (key == escape) {
            // A whole sequence yields one empty slot, not one per byte.
            used = std::max<std::size_t>(SequenceLength(bytes), 1);
            keys.push_back(used == 1 ? std::optional(KeyCommand{KeyCommand::Kind::Escape}) : std::nullopt);
        } else if (key == '\r' || key == '\n') {
            keys.push_back(KeyCommand{KeyCommand::Kind::Enter});
        } else {
            keys.push_back(SingleKey(key));
        }
        bytes.remove_prefix(used);
    }
    return keys;
}

std::optional<KeyCommand> ScriptWord(std::string_view word) {
    if (word == "enter") {
        return KeyCommand{KeyCommand::Kind::Enter};
    }
    if (word == "esc") {
        return KeyCommand{KeyCommand::Kind::Escape};
    }
    if (word == "close") {
        return KeyCommand{KeyCommand::Kind::Close};
    }
    // Words match exactly and by case: "Enter" is text to wait for, and a one-character word reads
    // as the terminal key.
    return word.size() == 1 ? SingleKey(word.front()) : std::nullopt;
}

std::string KeyName(const KeyCommand& key) {
    switch (key.kind) {
    case KeyCommand::Kind::Control:
        return std::string(1, static_cast<char>('1' + key.index));
    case KeyCommand::Kind::Entry:
        return std::string(1, static_cast<char>('a' + key.index));
    case KeyCommand::Kind::MenuCommand:
        return std::string(1, static_cast<char>('A' + key.index));
    case KeyCommand::Kind::Enter:
        return "enter";
    case KeyCommand::Kind::Escape:
        return "esc";
    case KeyCommand::Kind::Close:
        return "close";
    }
    return {};
}

std::optional<WindowInput> InputFor(const KeyCommand& key, const WindowView& active) {
    HWND const window = active.window.hwnd;
    switch (key.kind) {
    case KeyCommand::Kind::Control: {
        const auto clickable = active.Clickable();
        // Only the first nine clickables have keys; a disabled one gives nothing rather than a
        // click.
        if (key.index >= std::min(clickable.size(), digits) || !clickable[key.index]->state.Enabled()) {
            return std::nullopt;
        }
        return WindowInput{WindowInput::Kind::Click, clickable[key.index]->state.hwnd};
    }
    case KeyCommand::Kind::Entry: {
        const auto entries = active.Entries();
        // Letters run over the entries of all lists together; the entry's list is then looked up
        // among the items to see whether it is enabled.
        if (key.index >= std::min(entries.size(), letters)) {
            return std::nullopt;
        }
        const ListEntry& entry = entries[key.index];
        const auto list =
            std::ranges::find(active.items, entry.list, [](const ViewItem& item) { return item.state.hwnd; });
        if (!list->state.Enabled()) {
            return std::nullopt;
        }
        // The value is the entry's position in its own list, not the letter's overall index.
        return WindowInput{WindowInput::Kind::Pick, entry.list, static_cast<WPARAM>(entry.index)};
    }
    case KeyCommand::Kind::MenuCommand: {
        const auto commands = active.MenuCommands();
        if (key.index >= std::min(commands.size(), menuLetters) || !commands[key.index].enabled) {
            return std::nullopt;
        }
        return WindowInput{WindowInput::Kind::SystemCommand, window, commands[key.index].id};
    }
    case KeyCommand::Kind::Enter:
        return WindowInput{WindowInput::Kind::Key, window, VK_RETURN};
    case KeyCommand::Kind::Escape:
        return WindowInput{WindowInput::Kind::Key, window, VK_ESCAPE};
    case KeyCommand::Kind::Close:
        if (!active.HasCloseBox()) {
            return std::nullopt;
        }
        // X gives nothing without a close box, just as the formatter prints [X] only then.
        return WindowInput{WindowInput::Kind::SystemCommand, window, SC_CLOSE};
    }
    return std::nullopt;
}

BOOL Give(const WindowInput& input) {
    switch (input.kind) {
    case WindowInput::Kind::Click:
        return input::Click(input.window);
    case WindowInput::Kind::Pick:
        return input::PickComboEntry(input.window, static_cast<int>(input.value));
    case WindowInput::Kind::Key:
        return input::Key(input.window, input.value);
    case WindowInput::Kind::SystemCommand:
        return input::SystemCommand(input.window, input.value);
    }
    return FALSE;
}

} // namespace platform::display::console
