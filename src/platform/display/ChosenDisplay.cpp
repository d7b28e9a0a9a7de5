/*
 * Picks and attaches the display once, when the object is constructed. The environment and the
 * terminal state go to ChooseDisplay. A Qt choice is then tried by opening the window view, and if
 * that fails, WithoutWindowView replaces the choice before the console is made. Whatever notice
 * the final choice carries is printed to standard error.
 */
#include "platform/display/ChosenDisplay.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "platform/display/DisplayChoice.h"

namespace platform::display {
namespace {

std::optional<std::string_view> Variable(const char* name) {
    const char* const value = std::getenv(name);
    return value != nullptr ? std::optional<std::string_view>(value) : std::nullopt;
}

// A variable set to an empty value names no display server, the same as an unset one.
bool DisplayServerNamed() {
    const auto x11 = Variable("DISPLAY");
    const auto wayland = Variable("WAYLAND_DISPLAY");
    return (x11 && !x11->empty()) || (wayland && !wayland->empty());
}

} // namespace

ChosenDisplay::ChosenDisplay() {
    const bool terminal = isatty(STDOUT_FILENO) != 0;
    DisplayChoice choice = ChooseDisplay(Variable("USERINSTALLER_DISPLAY"), terminal, DisplayServerNamed());
    if (choice.kind == DisplayKind::Qt) {
        try {
            // If the window view throws qt::NoWindows, the optional stays empty, so only the
            // console or nothing is attached afterwards.
            window.emplace();
        } catch (const qt::NoWindows& failure) {
            choice = WithoutWindowView(terminal, failure.what());
        }
    }
    if (!choice.notice.empty()) {
        std::fprintf(stderr, "%s\n", choice.notice.c_str());
    }
    // Checked after the fallback, so a window view that failed on a terminal becomes the console
    // view.
    if (choice.kind == DisplayKind::Console) {
        console.emplace(STDIN_FILENO, STDOUT_FILENO);
    }
}

// Each display's own destructor detaches it and stops its thread; the console's restores the terminal.
ChosenDisplay::~ChosenDisplay() = default;

} // namespace platform::display
