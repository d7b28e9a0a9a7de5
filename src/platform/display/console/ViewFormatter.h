#pragma once
// The console's text of a window. A window becoming the active one is shown whole, as a frame: a blank
// line, its caption, its children in order (texts and edits with their line breaks, buttons and check
// boxes numbered for their keys, in rows as the dialog lays them out, drop-down lists with their entries
// lettered, the progress bar as a bar), then the keys of its system menu and close box:
//
//   == Settings ==
//   Name:
//     first line of an edit
//   [1] OK  [2] Cancel (disabled)
//   [3] [x] Remember me
//     a) Red
//   * b) Green
//   [#####---------------]  25%
//   Menu: [A] About...  [X] Close
//
// After that only what changes is printed, so that a log reads as it grows and a transcript stays short:
// the new lines of an edit, a text that changed, the rows and lists whose state changed, and the progress
// bar again (on a terminal whenever it moves, drawn in place; elsewhere when it reaches another tenth).
// Pure: it formats what it is given, and any thread may use it.

#include <vector>

#include "platform/display/console/OutputLine.h"
#include "platform/display/console/WindowView.h"

namespace platform::display::console {

class ViewFormatter {
public:
    explicit ViewFormatter(bool terminal) : terminal(terminal) {}

    std::vector<OutputLine> Frame(const WindowView& view) const;
    // What changed while the window stayed active. When controls came, went or became clickable, every
    // row, list and menu key is shown again too, as their numbers and letters may have moved.
    std::vector<OutputLine> Changes(const WindowView& before, const WindowView& after) const;
    // A window active again after another one: its caption, what changed meanwhile and all its keys, so that
    // the reader knows where input goes.
    std::vector<OutputLine> Return(const WindowView& before, const WindowView& after) const;

private:
    const bool terminal;
};

} // namespace platform::display::console
