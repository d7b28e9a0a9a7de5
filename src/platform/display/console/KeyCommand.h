#pragma once
// The console's keys and what they give to the active window. The same keys come from a terminal, one key
// press each, and from a script, one word a line:
//
//   1 .. 9     click that numbered button, check box or link
//   a .. z     pick that lettered entry of a drop-down list
//   A .. W     choose that lettered command of the system menu
//   X, close   the close box
//   Enter, enter   the Enter key (the default button)
//   Esc, esc       the Esc key (Cancel)
//
// Pure but for Give, which gives input as a person does (Input.h) from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/console/WindowView.h"

namespace platform::display::console {

struct KeyCommand {
    enum class Kind { Control, Entry, MenuCommand, Enter, Escape, Close };

    Kind kind = Kind::Enter;
    // Which control, entry or menu command, counted from 0.
    std::size_t index = 0;

    bool operator==(const KeyCommand&) const = default;
};

// The keys in what one read from a terminal gave, in order; nothing for a key that means nothing here.
// An escape sequence (an arrow or function key) means nothing as a whole; Esc alone is the Esc key.
std::vector<std::optional<KeyCommand>> TerminalKeys(std::string_view bytes);
// A script line's key word; nothing for a line that is no key word (it is text to wait for).
std::optional<KeyCommand> ScriptWord(std::string_view word);
// How a transcript names the key: as a script writes it.
std::string KeyName(const KeyCommand& key);

struct WindowInput {
    enum class Kind { Click, Pick, Key, SystemCommand };

    Kind kind;
    HWND window;
    // The entry's index, the virtual key or the command.
    WPARAM value = 0;

    bool operator==(const WindowInput&) const = default;
};

// What the key gives to the active window; nothing when what it names is absent or disabled.
std::optional<WindowInput> InputFor(const KeyCommand& key, const WindowView& active);
// Queues the input for the window's thread and returns; FALSE when the window no longer takes input.
BOOL Give(const WindowInput& input);

} // namespace platform::display::console
