/*
 * Turns the requested display name and two facts about the environment into a DisplayChoice, and
 * builds the replacement choice when the window view fails. Only the fallback paths attach a
 * notice; an accepted request or the automatic choice carries none.
 */
#include "platform/display/DisplayChoice.h"

#include <algorithm>

namespace platform::display {
namespace {

DisplayKind WithoutWindows(bool outputIsTerminal) {
    return outputIsTerminal ? DisplayKind::Console : DisplayKind::None;
}

// A named display server wins over a terminal: with DISPLAY set and standard output a terminal,
// the result is Qt, not Console.
DisplayKind Automatic(bool outputIsTerminal, bool displayServerNamed) {
    return displayServerNamed ? DisplayKind::Qt : WithoutWindows(outputIsTerminal);
}

} // namespace

DisplayChoice ChooseDisplay(std::optional<std::string_view> requested, bool outputIsTerminal,
                            bool displayServerNamed) {
    if (!requested || requested->empty()) {
        return DisplayChoice{Automatic(outputIsTerminal, displayServerNamed)};
    }
    // Names must match exactly: "QT" is unknown, so on a terminal with no display server it falls
    // through to Console, with a notice.
    if (*requested == "qt") {
        return DisplayChoice{DisplayKind::Qt};
    }
    if (*requested == "console") {
        return DisplayChoice{DisplayKind::Console};
    }
    if (*requested == "none") {
        return DisplayChoice{DisplayKind::None};
    }
    return DisplayChoice{Automatic(outputIsTerminal, displayServerNamed),
                         "USERINSTALLER_DISPLAY=" + std::string(*requested) +
                             " is not a display; it takes qt, console or none, so the display is chosen "
                             "as if it were not set"};
}

DisplayChoice WithoutWindowView(bool outputIsTerminal, std::string_view reason) {
    const DisplayKind kind = WithoutWindows(outputIsTerminal);
    // The notice is one line, whatever the reason's source wrote.
    std::string oneLine(reason);
    // Every newline becomes a space, so "no server" and "retry" on two lines become "no server
    // retry" in the notice.
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    return DisplayChoice{kind, "The installer cannot open its window (" + oneLine + "); " +
                                   (kind == DisplayKind::Console ? "showing the console view instead"
                                                                 : "running without a display")};
}

} // namespace platform::display
