#include "platform/display/DisplayChoice.h"

namespace platform::display {
namespace {

DisplayKind WindowViewStandIn(bool outputIsTerminal) {
    return outputIsTerminal ? DisplayKind::Console : DisplayKind::None;
}

DisplayKind Automatic(bool outputIsTerminal, bool displayServerReachable) {
    // Where the window view would be chosen, its stand-in is.
    if (displayServerReachable) {
        return WindowViewStandIn(outputIsTerminal);
    }
    return outputIsTerminal ? DisplayKind::Console : DisplayKind::None;
}

} // namespace

DisplayChoice ChooseDisplay(std::optional<std::string_view> requested, bool outputIsTerminal,
                            bool displayServerReachable) {
    if (!requested || requested->empty()) {
        return DisplayChoice{Automatic(outputIsTerminal, displayServerReachable)};
    }
    if (*requested == "console") {
        return DisplayChoice{DisplayKind::Console};
    }
    if (*requested == "none") {
        return DisplayChoice{DisplayKind::None};
    }
    if (*requested == "qt") {
        const DisplayKind kind = WindowViewStandIn(outputIsTerminal);
        return DisplayChoice{
            kind,
            std::string("USERINSTALLER_DISPLAY=qt: the window view is not built yet; ") +
                (kind == DisplayKind::Console ? "showing the console view" : "running without a display")};
    }
    return DisplayChoice{Automatic(outputIsTerminal, displayServerReachable),
                         "USERINSTALLER_DISPLAY=" + std::string(*requested) +
                             " is not a display; it takes qt, console or none, so the display is chosen "
                             "as if it were not set"};
}

} // namespace platform::display
