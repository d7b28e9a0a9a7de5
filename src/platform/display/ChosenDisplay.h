#pragma once
// The display the program shows its windows on, chosen at start as DisplayChoice.h says from the
// environment (USERINSTALLER_DISPLAY, whether standard output is a terminal, whether a display server is
// named by DISPLAY or WAYLAND_DISPLAY) and from whether the window view can actually open a window.

#include <optional>

#include "platform/display/console/ConsoleDisplay.h"
#include "platform/display/qt/QtDisplay.h"

namespace platform::display {

// Attaches the display the environment asks for (or none) for as long as the object lives; detaching
// stops the display's thread, closes its windows and gives the terminal back as it was.
//
// Made and destroyed on the program's main thread, before its first window and after its last dialog.
// Made, it blocks until the window view, where chosen, has connected to its display server or failed to
// (then the console view or none takes its place). A notice about the choice goes to standard error, once.
// Throws std::system_error when the system refuses a display its thread or the console its wake-up
// descriptor.
class ChosenDisplay {
public:
    ChosenDisplay();
    ChosenDisplay(const ChosenDisplay&) = delete;
    ChosenDisplay& operator=(const ChosenDisplay&) = delete;
    ~ChosenDisplay();

private:
    std::optional<qt::QtDisplay> window;
    std::optional<console::ConsoleDisplay> console;
};

} // namespace platform::display
