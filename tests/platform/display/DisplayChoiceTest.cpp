#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/display/DisplayChoice.h"

namespace {

using platform::display::ChooseDisplay;
using platform::display::DisplayKind;

TEST(DisplayChoice, TheVariableDecidesAndOtherwiseTheTerminalDoes) {
    struct Case {
        std::optional<std::string_view> requested;
        bool terminal;
        bool displayServer;
        DisplayKind kind;
        // Empty: no notice at all.
        std::string noticeSays;
    };
    const Case cases[] = {
        {std::nullopt, true, false, DisplayKind::Console, ""},
        {std::nullopt, false, false, DisplayKind::None, ""},
        // The window view is not built: the console stands in for it, silently when nobody asked for it.
        {std::nullopt, true, true, DisplayKind::Console, ""},
        {std::nullopt, false, true, DisplayKind::None, ""},
        {"", true, false, DisplayKind::Console, ""},
        {"", false, false, DisplayKind::None, ""},
        {"console", false, false, DisplayKind::Console, ""},
        {"none", true, true, DisplayKind::None, ""},
        {"qt", true, true, DisplayKind::Console,
         "the window view is not built yet; showing the console view"},
        {"qt", false, true, DisplayKind::None, "the window view is not built yet; running without a display"},
        {"gtk", true, false, DisplayKind::Console,
         "USERINSTALLER_DISPLAY=gtk is not a display; it takes qt, console or none"},
        {"gtk", false, false, DisplayKind::None, "it takes qt, console or none"},
        {"Console", false, false, DisplayKind::None, "it takes qt, console or none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.requested.value_or("(not set)")) + (c.terminal ? ", terminal" : "") +
                     (c.displayServer ? ", display server" : ""));
        const auto choice = ChooseDisplay(c.requested, c.terminal, c.displayServer);
        EXPECT_EQ(choice.kind, c.kind);
        if (c.noticeSays.empty()) {
            EXPECT_EQ(choice.notice, "");
        } else {
            EXPECT_NE(choice.notice.find(c.noticeSays), std::string::npos) << choice.notice;
            EXPECT_EQ(choice.notice.find('\n'), std::string::npos) << "one line";
        }
    }
}

} // namespace
