#pragma once
// The console view: the program's windows as text, and keys as input, on a thread of its own. It shows
// the active window (WindowView.h) as ViewFormatter.h describes and takes keys as KeyCommand.h lists them:
// from a terminal, key by key in raw mode; from anything else, as a script played line by line
// (ScriptPlayer.h).
//
// - Made on any thread, one at a time: it attaches itself as the window system's display and starts its
//   thread, which shows the windows that exist already. Blocks on nothing. Throws std::system_error when
//   the system gives it no wake-up descriptor or no thread, attached to nothing then.
// - The window system's notifications only wake its thread (never blocking, never calling back).
// - Its thread reads the windows (WindowState.h), writes to the output and gives input (Input.h); it runs
//   no program code. A write that fails (a closed terminal, a reader gone) ends the thread quietly; a read
//   that fails or ends counts as the end of the input, and the windows go on being shown.
// - Destroyed on any thread but its own: detaches, wakes the thread and waits for it, which takes as long as
//   a write under way (a reader that stopped reading a full pipe holds it), then gives the terminal back
//   as it was.

#include <memory>
#include <thread>

#include "platform/display/console/TerminalMode.h"

namespace platform::display::console {

class ChangeSignal;

class ConsoleDisplay {
public:
    // The descriptors stay the caller's and must stay open while the display lives.
    ConsoleDisplay(int input, int output);
    ConsoleDisplay(const ConsoleDisplay&) = delete;
    ConsoleDisplay& operator=(const ConsoleDisplay&) = delete;
    ~ConsoleDisplay();

private:
    void Run();

    const int input;
    const int output;
    const std::shared_ptr<ChangeSignal> signal;
    const TerminalMode terminal;
    std::thread thread;
};

} // namespace platform::display::console
