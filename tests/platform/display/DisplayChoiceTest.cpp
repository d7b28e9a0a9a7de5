/*
 * Checks how ChooseDisplay picks a Qt, console or no display from three inputs: the optional value
 * of USERINSTALLER_DISPLAY, whether there is a terminal, and whether a display server is named. It
 * also checks how WithoutWindowView falls back when a window view cannot open. When the value is
 * unset or empty, a display server gives Qt, a terminal alone gives the console, and neither gives
 * none. The values "qt", "console" and "none" decide on their own. Any other value, including
 * "Console" in another case, gives a one-line notice and the choice an unset variable would give.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/display/DisplayChoice.h"

namespace {

using platform::display::ChooseDisplay;
using platform::display::DisplayKind;
using platform::display::WithoutWindowView;

TEST(DisplayChoice, TheVariableDecidesAndOtherwiseTheDisplayServerAndTheTerminalDo) {
    // One row of the table. noticeSays need only be a part of the notice.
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
        {std::nullopt, true, true, DisplayKind::Qt, ""},
        {std::nullopt, false, true, DisplayKind::Qt, ""},
        {"", true, false, DisplayKind::Console, ""},
        {"", false, true, DisplayKind::Qt, ""},
        {"console", false, true, DisplayKind::Console, ""},
        {"none", true, true, DisplayKind::None, ""},
        // Asked for, the window view is tried even where no server is named: Qt may know one all the same.
        {"qt", true, false, DisplayKind::Qt, ""},
        {"gtk", true, false, DisplayKind::Console,
         "USERINSTALLER_DISPLAY=gtk is not a display; it takes qt, console or none"},
        {"gtk", false, true, DisplayKind::Qt, "it takes qt, console or none"},
        {"Console", false, false, DisplayKind::None, "it takes qt, console or none"},
    };
    // The trace names each case, for example "gtk, terminal", so that a failing row can be found.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.requested.value_or("(not set)")) + (c.terminal ? ", terminal" : "") +
                     (c.displayServer ? ", display server" : ""));
        const auto choice = ChooseDisplay(c.requested, c.terminal, c.displayServer);
        EXPECT_EQ(choice.kind, c.kind);
        // An empty notice is expected exactly. A non-empty one must contain the text and stay on a
        // single line.
        if (c.noticeSays.empty()) {
            EXPECT_EQ(choice.notice, "");
        } else {
            EXPECT_NE(choice.notice.find(c.noticeSays), std::string::npos) << choice.notice;
            EXPECT_EQ(choice.notice.find('\n'), std::string::npos) << "one line";
        }
    }
}

TEST(DisplayChoice, AWindowViewThatCannotOpenGivesWayToTheConsoleOnATerminalAndToNoneElsewhere) {
    // A reason that spans two lines still yields a one-line notice, which keeps the first line and
    // mentions the console view.
    const auto onTerminal = WithoutWindowView(true, "could not connect to display :7\nsecond line");
    EXPECT_EQ(onTerminal.kind, DisplayKind::Console);
    EXPECT_NE(onTerminal.notice.find("could not connect to display :7"), std::string::npos)
        << onTerminal.notice;
    EXPECT_NE(onTerminal.notice.find("console view"), std::string::npos) << onTerminal.notice;
    EXPECT_EQ(onTerminal.notice.find('\n'), std::string::npos) << "one line";

    // Without a terminal nothing can be shown, so the kind is None and the notice says the
    // installer runs without a display.
    const auto elsewhere = WithoutWindowView(false, "no server");
    EXPECT_EQ(elsewhere.kind, DisplayKind::None);
    EXPECT_NE(elsewhere.notice.find("without a display"), std::string::npos) << elsewhere.notice;
}

} // namespace
