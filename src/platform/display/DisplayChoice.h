#pragma once
// Which display the program attaches: the variable USERINSTALLER_DISPLAY (qt, console or none) decides
// when it is set; otherwise the window view where a display server is named (DISPLAY or WAYLAND_DISPLAY),
// the console view when standard output is a terminal, none (headless) elsewhere. Whether the window view
// can actually open a window is known only once it tries: where it cannot, the console view on a terminal
// and none elsewhere take its place. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace platform::display {

enum class DisplayKind { None, Console, Qt };

struct DisplayChoice {
    DisplayKind kind = DisplayKind::None;
    // One line for standard error when the choice is not what the variable asked for; empty otherwise.
    std::string notice{};

    bool operator==(const DisplayChoice&) const = default;
};

// `requested`: the variable's value, nothing when it is not set (an empty value counts as not set).
DisplayChoice ChooseDisplay(std::optional<std::string_view> requested, bool outputIsTerminal,
                            bool displayServerNamed);

// The window view was chosen but could not open a window, for the reason given (one line): what takes its
// place, with a notice that says why.
DisplayChoice WithoutWindowView(bool outputIsTerminal, std::string_view reason);

} // namespace platform::display
