#pragma once
// Which display the program attaches: the variable USERINSTALLER_DISPLAY (qt, console or none) decides
// when it is set; otherwise the window view where a display server is reachable, the console view when
// standard output is a terminal, none (headless) elsewhere. The window view is not built yet: where it
// would be chosen, the console view stands in for it on a terminal and none elsewhere. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace platform::display {

enum class DisplayKind { None, Console };

struct DisplayChoice {
    DisplayKind kind = DisplayKind::None;
    // One line for standard error when the choice is not what the variable asked for; empty otherwise.
    std::string notice{};

    bool operator==(const DisplayChoice&) const = default;
};

// `requested`: the variable's value, nothing when it is not set (an empty value counts as not set).
DisplayChoice ChooseDisplay(std::optional<std::string_view> requested, bool outputIsTerminal,
                            bool displayServerReachable);

} // namespace platform::display
