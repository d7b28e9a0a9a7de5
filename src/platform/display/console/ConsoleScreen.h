#pragma once
// What the reader of the console has been shown: the window input goes to, and each window as it was last
// printed, so that a window active again after a dialog or box prints only what changed meanwhile. Used
// by one thread at a time; it reads windows (WindowView.h) and changes none.

#include <map>
#include <optional>
#include <vector>

#include "platform/display/console/OutputLine.h"
#include "platform/display/console/ViewFormatter.h"
#include "platform/display/console/WindowView.h"

namespace platform::display::console {

class ConsoleScreen {
public:
    explicit ConsoleScreen(bool terminal) : formatter(terminal) {}

    // The lines that bring the reader up to date with the active window (none when no window takes input,
    // as while a modal dialog is being made: the reader keeps what was last shown). When another window
    // became active, what changed in the one before up to now comes first (the log's last lines before
    // the box that reports the result).
    std::vector<OutputLine> Show(const std::optional<WindowView>& active);
    // Forgets every window but these (the existing ones), so that memory does not grow with every box.
    void Keep(const std::vector<HWND>& windows);

private:
    // What changed in the window that was active until now.
    std::vector<OutputLine> Leave();

    const ViewFormatter formatter;
    std::map<HWND, WindowView> shown;
    HWND active = nullptr;
};

} // namespace platform::display::console
