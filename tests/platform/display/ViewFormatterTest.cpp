// The console's text of real windows: a frame when a window is first shown, then only what changed.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SettingsDialog.h"
#include "platform/display/console/ViewFormatter.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/Robot.h"
#include "support/platform/window/WindowTestSupport.h"

namespace {

using platform::display::console::OutputLine;
using platform::display::console::ReadWindowView;
using platform::display::console::ViewFormatter;
using platform::display::console::WindowView;
using Lines = std::vector<std::string>;

// Drops the progress flag, so that lines can be compared as strings.
Lines Texts(const std::vector<OutputLine>& lines) {
    Lines texts;
    for (const OutputLine& line : lines) {
        texts.push_back(line.text);
    }
    return texts;
}

// value() throws if the window cannot be read, which fails the test instead of comparing an empty
// view.
WindowView Read(HWND window) {
    return ReadWindowView(window).value();
}

// The frame starts with a blank line and the caption. The label is printed without its ampersand,
// and the edit lines are indented by two spaces. OK and Cancel share one numbered line, the
// selected entry is marked "*", and the picture prints nothing. The bar has 20 cells, and the last
// line lists the menu keys.
const Lines settingsFrame{"",
                          "== Settings ==",
                          "Name:",
                          "  First line",
                          "  Second line",
                          "[1] OK  [2] Cancel",
                          "[3] [ ] Remember me",
                          "  a) Red",
                          "* b) Green",
                          "[4] www.example.com",
                          "[#####---------------]  25%",
                          "Menu: [A] About Settings...  [X] Close"};

// A terminal formatter. The only line flagged as progress is the bar's line.
TEST(ViewFormatter, AFrameShowsTheCaptionTheChildrenInOrderAndTheMenusKeys) {
    SettingsDialog dialog;
    const std::vector<OutputLine> frame = ViewFormatter(true).Frame(Read(dialog.Handle()));
    EXPECT_EQ(Texts(frame), settingsFrame);
    for (const OutputLine& line : frame) {
        EXPECT_EQ(line.progress, line.text.starts_with("[#")) << line.text;
    }
}

// Selecting all and then selecting from -1 leaves an empty selection at the end, so the
// replacement appends the text.
void AppendLine(HWND edit, LPCWSTR text) {
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

// Each case reads the dialog, changes it, and prints only the difference. Edit lines that were
// added print alone, without the empty line after a trailing CRLF. Replaced text prints whole, its
// empty line included. A changed button or entry reprints its whole line or both entries. A
// control that is hidden, or that starts to take clicks, reprints every key line with new numbers,
// but not the label or the bar.
TEST(ViewFormatter, AfterTheFrameOnlyWhatChangedIsPrinted) {
    struct Case {
        const char* what;
        std::function<void(const SettingsDialog&)> change;
        Lines printed;
        std::function<void(const SettingsDialog&)> before = [](const SettingsDialog&) {};
    };
    const Case cases[] = {
        {"nothing", [](const SettingsDialog&) {}, {}},
        {"lines added to the edit",
         [](const SettingsDialog& dialog) {
             AppendLine(dialog.Item(IDC_NOTES), L"\r\nThird line\r\n");
             AppendLine(dialog.Item(IDC_NOTES), L"Fourth\r\n");
         },
         {"  Third line", "  Fourth"}},
        {"the edit's text replaced",
         [](const SettingsDialog& dialog) {
             SetDlgItemTextW(dialog.Handle(), IDC_NOTES, L"Other\r\n\r\ntext");
         },
         {"  Other", "", "  text"}},
        {"the edit emptied",
         [](const SettingsDialog& dialog) { SetDlgItemTextW(dialog.Handle(), IDC_NOTES, L""); },
         {}},
        {"a button disabled",
         [](const SettingsDialog& dialog) { EnableWindow(dialog.Item(IDOK), FALSE); },
         {"[1] OK (disabled)  [2] Cancel"}},
        {"the check box checked",
         [](const SettingsDialog& dialog) {
             SendMessageW(dialog.Item(IDC_REMEMBER), BM_SETCHECK, BST_CHECKED, 0);
         },
         {"[3] [x] Remember me"}},
        {"another entry selected",
         [](const SettingsDialog& dialog) { SendMessageW(dialog.Item(IDC_COLOUR), CB_SETCURSEL, 0, 0); },
         {"* a) Red", "  b) Green"}},
        {"the label's text",
         [](const SettingsDialog& dialog) { SetDlgItemTextW(dialog.Handle(), IDC_LABEL, L"Full &name:"); },
         {"Full name:"}},
        {"the caption",
         [](const SettingsDialog& dialog) { SetWindowTextW(dialog.Handle(), L"Preferences"); },
         {"== Preferences =="}},
        {"a control hidden: every key again",
         [](const SettingsDialog& dialog) { ShowWindow(dialog.Item(IDC_LINK), SW_HIDE); },
         {"[1] OK  [2] Cancel", "[3] [ ] Remember me", "  a) Red", "* b) Green",
          "Menu: [A] About Settings...  [X] Close"}},
        {"a text that starts telling clicks: every key again, renumbered",
         [](const SettingsDialog& dialog) {
             HWND const label = dialog.Item(IDC_LABEL);
             SetWindowLongW(label, GWL_STYLE, GetWindowLongW(label, GWL_STYLE) | SS_NOTIFY);
         },
         {"[1] Name:", "[2] OK  [3] Cancel", "[4] [ ] Remember me", "  a) Red", "* b) Green",
          "[5] www.example.com", "Menu: [A] About Settings...  [X] Close"}},
        {"an edit shown: it comes whole, then every key",
         [](const SettingsDialog& dialog) { ShowWindow(dialog.Item(IDC_NOTES), SW_SHOW); },
         {"  First line", "  Second line", "[1] OK  [2] Cancel", "[3] [ ] Remember me", "  a) Red",
          "* b) Green", "[4] www.example.com", "Menu: [A] About Settings...  [X] Close"},
         [](const SettingsDialog& dialog) { ShowWindow(dialog.Item(IDC_NOTES), SW_HIDE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsDialog dialog;
        c.before(dialog);
        const WindowView before = Read(dialog.Handle());
        c.change(dialog);
        // A formatter that is not on a terminal. The bar is not part of any case's change, so it
        // does not take part.
        EXPECT_EQ(Texts(ViewFormatter(false).Changes(before, Read(dialog.Handle()))), c.printed);
    }
}

// The dialog starts at 25%. On a terminal every step prints. Elsewhere a step prints only when it
// moves into a different ten: 27 and 29 stay in the twenties and are skipped, while 30, 64, 100
// and 0 print. The filled cells are position × 20 / 100, rounded down, so 64 gives 12.
TEST(ViewFormatter, TheBarMovesAtEveryStepOnATerminalAndAtEveryTenthElsewhere) {
    struct Case {
        bool terminal;
        Lines printed;
    };
    const Case cases[] = {
        {true,
         {"[#####---------------]  27%", "[#####---------------]  29%", "[######--------------]  30%",
          "[############--------]  64%", "[####################] 100%", "[--------------------]   0%"}},
        {false,
         {"[######--------------]  30%", "[############--------]  64%", "[####################] 100%",
          "[--------------------]   0%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal ? "terminal" : "pipe");
        SettingsDialog dialog;
        const ViewFormatter formatter(c.terminal);
        WindowView before = Read(dialog.Handle());
        std::vector<OutputLine> printed;
        for (int position : {27, 29, 30, 64, 100, 0}) {
            SendMessageW(dialog.Item(IDC_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(position), 0);
            WindowView after = Read(dialog.Handle());
            for (const OutputLine& line : formatter.Changes(before, after)) {
                EXPECT_TRUE(line.progress) << line.text;
                printed.push_back(line);
            }
            // The next step is compared with this read, not with the first one.
            before = std::move(after);
        }
        EXPECT_EQ(Texts(printed), c.printed);
    }
}

// The icon is printed as a word in brackets between the caption and the text, and no icon prints
// no line. The text is split at its CRLF. The box's buttons are numbered, and its menu offers only
// Close.
TEST(ViewFormatter, AMessageBoxShowsItsIconAsAWordThenItsTextAndButtons) {
    struct Case {
        UINT icon;
        Lines iconLines;
    };
    const Case cases[] = {
        {MB_ICONERROR, {"(Error)"}},
        {MB_ICONQUESTION, {"(Question)"}},
        {MB_ICONWARNING, {"(Warning)"}},
        {MB_ICONINFORMATION, {"(Information)"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        TestThread shower(
            [&] { MessageBoxW(nullptr, L"Proceed with\r\nthe update?", L"Update", MB_YESNO | c.icon); });
        HWND const box = Robot::WaitForTopLevelWindow(L"Update", 1000);
        ASSERT_NE(box, nullptr);
        Lines expected{"", "== Update =="};
        expected.insert(expected.end(), c.iconLines.begin(), c.iconLines.end());
        expected.insert(expected.end(),
                        {"Proceed with", "the update?", "[1] Yes  [2] No", "Menu: [X] Close"});
        EXPECT_EQ(Texts(ViewFormatter(false).Frame(Read(box))), expected);
        // Answering No ends MessageBoxW on the shower thread, so each case closes its own box.
        Robot::PressMessageBoxButton(box, IDNO);
    }
}

} // namespace
