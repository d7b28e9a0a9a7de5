// Which window the console shows and takes input for, and what it finds when a script waits for a text.

#include <gtest/gtest.h>

#include <string>

#include "SettingsDialog.h"
#include "platform/display/console/WindowView.h"
#include "platform/window/Mnemonics.h"
#include "support/platform/window/WindowTestSupport.h"

namespace {

using namespace platform::display::console;

// The newest visible and enabled top-level window is active. The TestWindow has no WS_VISIBLE and
// is skipped. Disabling the second dialog falls back to the first. When none is left, there is no
// active window and nothing to read.
TEST(WindowView, TheActiveWindowIsTheLastCreatedThatIsVisibleAndEnabled) {
    SettingsDialog first;
    SettingsDialog second;
    EXPECT_EQ(ActiveWindow(), second.Handle());
    TestWindow hidden({.style = WS_OVERLAPPEDWINDOW});
    EXPECT_EQ(ActiveWindow(), second.Handle());
    // As a modal dialog of the first one would be, were the second its owner.
    EnableWindow(second.Handle(), FALSE);
    EXPECT_EQ(ActiveWindow(), first.Handle());
    ShowWindow(first.Handle(), SW_HIDE);
    EXPECT_EQ(ActiveWindow(), nullptr);
    EXPECT_FALSE(ReadActiveWindow());
}

// The hidden label is left out. The other children keep their template order and are classed by
// what they are. Four of them take clicks: OK, Cancel, the check box and the link. The two entries
// are the combo's strings, and About is the only menu command counted. A null window gives no
// view.
TEST(WindowView, ReadsTheVisibleChildrenForWhatTheyAre) {
    SettingsDialog dialog;
    ShowWindow(dialog.Item(IDC_LABEL), SW_HIDE);
    const WindowView view = ReadWindowView(dialog.Handle()).value();
    std::vector<std::pair<int, ItemKind>> items;
    for (const ViewItem& item : view.items) {
        items.emplace_back(static_cast<int>(item.state.id), item.kind);
    }
    EXPECT_EQ(items, (std::vector<std::pair<int, ItemKind>>{{IDC_NOTES, ItemKind::Edit},
                                                            {IDC_PICTURE, ItemKind::Picture},
                                                            {IDOK, ItemKind::PushButton},
                                                            {IDCANCEL, ItemKind::PushButton},
                                                            {IDC_REMEMBER, ItemKind::CheckBox},
                                                            {IDC_COLOUR, ItemKind::DropDownList},
                                                            {IDC_LINK, ItemKind::Link},
                                                            {IDC_PROGRESS, ItemKind::ProgressBar}}));
    EXPECT_EQ(view.Clickable().size(), 4u);
    EXPECT_EQ(view.Entries().size(), 2u);
    ASSERT_EQ(view.MenuCommands().size(), 1u);
    EXPECT_EQ(view.MenuCommands()[0].id, IDM_ABOUT);
    EXPECT_FALSE(ReadWindowView(nullptr));
}

// A single ampersand is dropped, a doubled one stays as one, and a trailing one disappears.
TEST(WindowView, AmpersandsMarkMnemonicsAndTwoMakeOne) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"&Yes", L"Yes"}, {L"Save && exit", L"Save & exit"}, {L"Trailing&", L"Trailing"}, {L"", L""}};
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(platform::window::WithoutMnemonics(text), shown);
    }
}

// Texts are matched as they are shown: the caption, an edit line, a combo entry, and a button
// without its ampersand, so "&Cancel" is not found. The hidden link and the hidden window's
// caption do not count.
TEST(WindowView, AWaitedTextIsFoundInAnyVisibleWindowAsItIsShown) {
    SettingsDialog dialog;
    SettingsDialog hidden;
    SetWindowTextW(hidden.Handle(), L"Hidden window");
    ShowWindow(hidden.Handle(), SW_HIDE);
    ShowWindow(dialog.Item(IDC_LINK), SW_HIDE);
    const std::pair<std::string, bool> cases[] = {
        {"Settings", true}, {"Second line", true},  {"Green", true},   {"Cancel", true},
        {"&Cancel", false}, {"example.com", false}, {"Hidden", false}, {"Nowhere", false},
    };
    for (const auto& [text, found] : cases) {
        EXPECT_EQ(AnyWindowShows(text), found) << text;
    }
}

} // namespace
