#pragma once
// The display the program shows its windows on, chosen at start as DisplayChoice.h says from the
// environment (USERINSTALLER_DISPLAY, whether standard output is a terminal, whether a display server is
// named by DISPLAY or WAYLAND_DISPLAY).

#include <optional>

#include "platform/display/console/ConsoleDisplay.h"

namespace platform::display {

// Attaches the display the environment asks for (or none) for as long as the object lives; detaching
// stops the display's thread and gives the terminal back as it was.
//
// Made and destroyed on the program's main thread, before its first window and after its last dialog;
// blocks on nothing when made. A notice about the choice goes to standard error, once. Throws
// std::system_error when the system refuses the console view its thread or wake-up descriptor.
class ChosenDisplay {
public:
    ChosenDisplay();
    ChosenDisplay(const ChosenDisplay&) = delete;
    ChosenDisplay& operator=(const ChosenDisplay&) = delete;
    ~ChosenDisplay();

private:
    std::optional<console::ConsoleDisplay> console;
};

} // namespace platform::display
