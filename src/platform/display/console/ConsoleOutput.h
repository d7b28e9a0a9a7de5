#pragma once
// Writes the console's lines to a file descriptor. On a terminal a progress line stays open, so that the
// next progress line redraws it in place; elsewhere every line is a line. Used by the display's thread
// alone.

#include <string_view>
#include <vector>

#include "platform/display/console/OutputLine.h"

namespace platform::display::console {

class ConsoleOutput {
public:
    // The descriptor stays the caller's.
    ConsoleOutput(int descriptor, bool terminal) : descriptor(descriptor), terminal(terminal) {}

    // Blocks while the reader does not keep up. Once a write failed (the terminal closed, the reader of a
    // pipe went away), nothing more is written.
    void Write(const std::vector<OutputLine>& lines);
    // A key that does nothing: the terminal's bell; nothing elsewhere.
    void Bell();
    // Ends an open progress line, so that whatever the terminal shows next starts on a line of its own.
    void Finish();
    bool Failed() const { return failed; }
    bool Terminal() const { return terminal; }

private:
    void Put(std::string_view bytes);

    const int descriptor;
    const bool terminal;
    bool progressOpen = false;
    bool failed = false;
};

} // namespace platform::display::console
