// What the console prints as the active window changes: a frame for a window seen first, its changes while
// it stays active, and its caption and keys again when it is active after another one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SettingsDialog.h"
#include "platform/display/console/ConsoleScreen.h"

namespace {

using platform::display::console::ConsoleScreen;
using platform::display::console::OutputLine;
using platform::display::console::ReadWindowView;
using Lines = std::vector<std::string>;

// Reads the window's view and passes it to the screen, keeping only the printed texts. The screen
// remembers what it last showed, so the result depends on earlier calls with the same screen.
Lines Show(ConsoleScreen& screen, HWND window) {
    Lines texts;
    for (const OutputLine& line : screen.Show(ReadWindowView(window))) {
        texts.push_back(line.text);
    }
    return texts;
}

// The notes gain "Third line" after the two lines FillSettings put there, and the check box
// becomes checked. These two changes are expected back as "  Third line" and "[3] [x] Remember
// me".
void ChangeSettings(const SettingsDialog& dialog) {
    SetDlgItemTextW(dialog.Handle(), IDC_NOTES, L"First line\r\nSecond line\r\nThird line");
    SendMessageW(dialog.Item(IDC_REMEMBER), BM_SETCHECK, BST_CHECKED, 0);
}

// The first show is the whole 12-line frame. Once another window has been shown, the settings
// dialog comes back as a blank line and its caption, then its changes, then every key line again.
// The label and the progress bar are not repeated.
TEST(ConsoleScreen, AWindowActiveAgainShowsItsCaptionWhatChangedMeanwhileAndItsKeys) {
    ConsoleScreen screen(false);
    SettingsDialog settings;
    EXPECT_EQ(Show(screen, settings.Handle()).size(), 12u);
    SettingsDialog other;
    SetWindowTextW(other.Handle(), L"Other");
    // Index 0 is the blank line that separates windows, so index 1 is the caption.
    EXPECT_EQ(Show(screen, other.Handle()).at(1), "== Other ==");

    ChangeSettings(settings);
    EXPECT_EQ(
        Show(screen, settings.Handle()),
        (Lines{"", "== Settings ==", "  Third line", "[1] OK  [2] Cancel", "[3] [x] Remember me", "  a) Red",
               "* b) Green", "[4] www.example.com", "Menu: [A] About Settings...  [X] Close"}));
}

// Changes made to the settings dialog before "Other" becomes active are printed first, ahead of
// the blank line and the new caption.
TEST(ConsoleScreen, WhatChangedInTheWindowBeforeComesBeforeTheNextWindowsFrame) {
    ConsoleScreen screen(false);
    SettingsDialog settings;
    Show(screen, settings.Handle());
    ChangeSettings(settings);
    SettingsDialog other;
    SetWindowTextW(other.Handle(), L"Other");
    const Lines shown = Show(screen, other.Handle());
    // Guards the begin() + 4 below against a shorter result.
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(Lines(shown.begin(), shown.begin() + 4),
              (Lines{"  Third line", "[3] [x] Remember me", "", "== Other =="}));
}

TEST(ConsoleScreen, AWindowThatStaysActiveAcrossAMomentWithoutOneGoesOnWithItsChanges) {
    ConsoleScreen screen(false);
    SettingsDialog settings;
    Show(screen, settings.Handle());
    // Showing no window prints nothing and does not forget the last one. The next show of the same
    // dialog therefore prints only its two changes, with no frame.
    EXPECT_TRUE(screen.Show(std::nullopt).empty());
    ChangeSettings(settings);
    EXPECT_EQ(Show(screen, settings.Handle()), (Lines{"  Third line", "[3] [x] Remember me"}));
}

TEST(ConsoleScreen, AForgottenWindowIsFramedAgain) {
    ConsoleScreen screen(false);
    SettingsDialog settings;
    Show(screen, settings.Handle());
    // After Keep with an empty list, the dialog is shown again as a fresh frame with its caption.
    screen.Keep({});
    EXPECT_EQ(Show(screen, settings.Handle()).at(1), "== Settings ==");
}

} // namespace
