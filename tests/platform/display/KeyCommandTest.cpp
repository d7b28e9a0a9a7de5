// The console's keys: what a terminal's bytes and a script's words mean, and the input they give to the
// active window.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SettingsDialog.h"
#include "platform/display/console/KeyCommand.h"
#include "platform/window/Robot.h"
#include "support/platform/window/WindowTestSupport.h"

namespace {

using namespace platform::display::console;
using Kind = KeyCommand::Kind;

// The digits '1' to '9' map to Control 0 to 8. The letters 'a' to 'z' map to Entry 0 to 25, 'A' to
// 'W' to MenuCommand 0 to 22, and 'X' to Close. Newline and carriage return map to Enter, and a
// lone ESC to Escape. A whole escape sequence gives one nullopt, so "2\x1b[B3" gives three
// results, not six.
TEST(KeyCommand, TerminalBytesAreKeysAndEscapeSequencesAreNone) {
    struct Case {
        std::string bytes;
        std::vector<std::optional<KeyCommand>> keys;
    };
    const Case cases[] = {
        {"1", {KeyCommand{Kind::Control, 0}}},
        {"9", {KeyCommand{Kind::Control, 8}}},
        {"a", {KeyCommand{Kind::Entry, 0}}},
        {"z", {KeyCommand{Kind::Entry, 25}}},
        {"A", {KeyCommand{Kind::MenuCommand, 0}}},
        {"W", {KeyCommand{Kind::MenuCommand, 22}}},
        {"X", {KeyCommand{Kind::Close}}},
        {"\n", {KeyCommand{Kind::Enter}}},
        {"\r", {KeyCommand{Kind::Enter}}},
        {"\x1b", {KeyCommand{Kind::Escape}}},
        {"0", {std::nullopt}},
        {"?", {std::nullopt}},
        {"\x1b[A", {std::nullopt}},
        {"\x1b[15~", {std::nullopt}},
        {"\x1bOP", {std::nullopt}},
        {"2\x1b[B3", {KeyCommand{Kind::Control, 1}, std::nullopt, KeyCommand{Kind::Control, 2}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalKeys(c.bytes), c.keys) << c.bytes;
    }
}

// A script line is a key only when it is one of these words exactly. "10" is not Control 9, and
// "Enter" with a capital letter is not the word "enter".
TEST(KeyCommand, AScriptWordIsAKeyAndEveryOtherLineIsNot) {
    const std::pair<std::string, std::optional<KeyCommand>> cases[] = {
        {"1", KeyCommand{Kind::Control, 0}},
        {"b", KeyCommand{Kind::Entry, 1}},
        {"A", KeyCommand{Kind::MenuCommand, 0}},
        {"X", KeyCommand{Kind::Close}},
        {"enter", KeyCommand{Kind::Enter}},
        {"esc", KeyCommand{Kind::Escape}},
        {"close", KeyCommand{Kind::Close}},
        {"0", std::nullopt},
        {"10", std::nullopt},
        {"Enter", std::nullopt},
        {"Installation completed successfully!", std::nullopt},
    };
    for (const auto& [word, key] : cases) {
        EXPECT_EQ(ScriptWord(word), key) << word;
    }
}

// KeyName must produce a word that ScriptWord turns back into the same key, for every kind.
TEST(KeyCommand, AKeysNameIsTheScriptWordForIt) {
    const KeyCommand keys[] = {{Kind::Control, 3}, {Kind::Entry, 2}, {Kind::MenuCommand, 1},
                               {Kind::Enter},      {Kind::Escape},   {Kind::Close}};
    for (const KeyCommand& key : keys) {
        EXPECT_EQ(ScriptWord(KeyName(key)), key) << KeyName(key);
    }
}

// InputFor turns a key into input for a read view, or into nothing. Only enabled and visible
// controls count, and they are numbered in order: OK 1, Cancel 2, Remember 3, the link 4. So "5"
// falls past the end. Entries are the two combo strings, so "c" finds nothing.
TEST(KeyCommand, AKeyGivesNothingForWhatIsAbsentOrDisabled) {
    struct Case {
        const char* what;
        std::function<void(const SettingsDialog&)> prepare;
        std::string word;
        std::function<std::optional<WindowInput>(const SettingsDialog&)> input;
    };
    const auto nothing = [](const SettingsDialog&) {};
    const auto none = [](const SettingsDialog&) { return std::optional<WindowInput>(); };
    const Case cases[] = {
        {"a button", nothing, "1",
         [](const SettingsDialog& dialog) {
             return std::optional(WindowInput{WindowInput::Kind::Click, dialog.Item(IDOK)});
         }},
        {"a disabled button",
         [](const SettingsDialog& dialog) { EnableWindow(dialog.Item(IDCANCEL), FALSE); }, "2", none},
        {"a number past the last control", nothing, "5", none},
        {"a hidden control", [](const SettingsDialog& dialog) { ShowWindow(dialog.Item(IDC_LINK), SW_HIDE); },
         "4", none},
        {"an entry", nothing, "b",
         [](const SettingsDialog& dialog) {
             return std::optional(WindowInput{WindowInput::Kind::Pick, dialog.Item(IDC_COLOUR), 1});
         }},
        {"a letter past the last entry", nothing, "c", none},
        {"an entry of a disabled list",
         [](const SettingsDialog& dialog) { EnableWindow(dialog.Item(IDC_COLOUR), FALSE); }, "a", none},
        {"a menu command", nothing, "A",
         [](const SettingsDialog& dialog) {
             return std::optional(WindowInput{WindowInput::Kind::SystemCommand, dialog.Handle(), IDM_ABOUT});
         }},
        {"a greyed menu command",
         [](const SettingsDialog& dialog) {
             // A greyed string appended after About becomes the second menu command, "B", which
             // gives no input.
             AppendMenuW(GetSystemMenu(dialog.Handle(), FALSE), MF_STRING | MF_GRAYED, 0x20, L"Later");
         },
         "B", none},
        {"the close box", nothing, "close",
         [](const SettingsDialog& dialog) {
             return std::optional(WindowInput{WindowInput::Kind::SystemCommand, dialog.Handle(), SC_CLOSE});
         }},
        {"no close box",
         [](const SettingsDialog& dialog) {
             // Removing WS_SYSMENU takes away the close box, so "X" gives nothing.
             SetWindowLongW(dialog.Handle(), GWL_STYLE,
                            GetWindowLongW(dialog.Handle(), GWL_STYLE) & ~WS_SYSMENU);
         },
         "X", none},
        {"Enter", nothing, "enter",
         [](const SettingsDialog& dialog) {
             return std::optional(WindowInput{WindowInput::Kind::Key, dialog.Handle(), VK_RETURN});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsDialog dialog;
        // The change is made after the dialog has been created and filled, and before its view is
        // read.
        c.prepare(dialog);
        // value() requires both the word and the view to be readable. A case with a word that is
        // not a key would throw here instead of comparing.
        EXPECT_EQ(InputFor(ScriptWord(c.word).value(), ReadWindowView(dialog.Handle()).value()),
                  c.input(dialog));
    }
}

// The settings dialog run modally on a thread of its own until the first command it gets, which it keeps.
class ModalSettings {
public:
    // The first command the dialog received, with the check box state and combo selection read at
    // that moment. colour stays CB_ERR until a command is recorded.
    struct Command {
        UINT message = 0;
        WPARAM id = 0;
        WORD code = 0;
        bool remembered = false;
        LRESULT colour = CB_ERR;

        bool operator==(const Command&) const = default;
    };

    // The thread runs the dialog modally and passes this as its init parameter, so Procedure can
    // find the object to record into.
    ModalSettings()
        : thread([this] {
              DialogBoxIndirectParamW(nullptr, &settingsDialog, nullptr, Procedure,
                                      reinterpret_cast<LPARAM>(this));
          }) {}

    // Waits up to a second for the "Settings" window to appear; nullptr if it does not.
    HWND Window() const { return Robot::WaitForTopLevelWindow(L"Settings", 1000); }
    // Joins first, so it blocks until the dialog has ended, and command is read only after the
    // dialog thread has written it.
    Command Result() {
        thread.Join();
        return command;
    }

private:
    // WM_INITDIALOG stores the object pointer in GWLP_USERDATA. Until then self is null and every
    // message is left to the dialog manager. Any WM_COMMAND, or the About system command, is
    // recorded and ends the dialog. For About the id is the whole wParam and the code is 0; for
    // WM_COMMAND they are LOWORD and HIWORD.
    static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
            FillSettings(dialog);
            return TRUE;
        }
        auto* const self = reinterpret_cast<ModalSettings*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
        const bool about = message == WM_SYSCOMMAND && wParam == IDM_ABOUT;
        if (self == nullptr || (message != WM_COMMAND && !about)) {
            return FALSE;
        }
        self->command = Command{message, about ? wParam : LOWORD(wParam), about ? WORD{0} : HIWORD(wParam),
                                SendDlgItemMessageW(dialog, IDC_REMEMBER, BM_GETCHECK, 0, 0) == BST_CHECKED,
                                SendDlgItemMessageW(dialog, IDC_COLOUR, CB_GETCURSEL, 0, 0)};
        EndDialog(dialog, 0);
        return TRUE;
    }

    Command command;
    TestThread thread;
};

// The dialog's own handling is checked here. "3" toggles the check box, so remembered is true. "a"
// picks entry 0 and gives colour 0 with CBN_SELCHANGE. The link reports STN_CLICKED. Enter reaches
// OK as the default button. Esc and the close command both arrive as IDCANCEL.
TEST(KeyCommand, AKeyReachesWhatItNamesInTheActiveWindow) {
    using Command = ModalSettings::Command;
    const std::pair<std::string, Command> cases[] = {
        {"1", {WM_COMMAND, IDOK, BN_CLICKED, false, 1}},
        {"2", {WM_COMMAND, IDCANCEL, BN_CLICKED, false, 1}},
        {"3", {WM_COMMAND, IDC_REMEMBER, BN_CLICKED, true, 1}},
        {"4", {WM_COMMAND, IDC_LINK, STN_CLICKED, false, 1}},
        {"a", {WM_COMMAND, IDC_COLOUR, CBN_SELCHANGE, false, 0}},
        {"A", {WM_SYSCOMMAND, IDM_ABOUT, 0, false, 1}},
        {"enter", {WM_COMMAND, IDOK, BN_CLICKED, false, 1}},
        {"esc", {WM_COMMAND, IDCANCEL, BN_CLICKED, false, 1}},
        {"close", {WM_COMMAND, IDCANCEL, BN_CLICKED, false, 1}},
    };
    for (const auto& [word, command] : cases) {
        SCOPED_TRACE(word);
        // Each case needs a fresh dialog, since a dialog ends at its first command.
        ModalSettings settings;
        HWND const dialog = settings.Window();
        ASSERT_NE(dialog, nullptr);
        const auto input = InputFor(ScriptWord(word).value(), ReadWindowView(dialog).value());
        ASSERT_TRUE(input);
        // Give reports whether the input was delivered. Result then waits for the dialog to end.
        EXPECT_TRUE(Give(*input));
        EXPECT_EQ(settings.Result(), command);
    }
}

// The buttons are numbered Yes 1, No 2, Cancel 3. Enter answers No because MB_DEFBUTTON2 makes No
// the default. Esc and close both answer Cancel.
TEST(KeyCommand, AMessageBoxIsAnsweredByTheNumbersOfItsButtonsAndItsKeys) {
    const std::pair<std::string, int> cases[] = {
        {"1", IDYES}, {"2", IDNO}, {"3", IDCANCEL}, {"enter", IDNO}, {"esc", IDCANCEL}, {"close", IDCANCEL},
    };
    for (const auto& [word, answer] : cases) {
        SCOPED_TRACE(word);
        int result = 0;
        TestThread shower([&] {
            result = MessageBoxW(nullptr, L"Save first?", L"Leaving", MB_YESNOCANCEL | MB_DEFBUTTON2);
        });
        HWND const box = Robot::WaitForTopLevelWindow(L"Leaving", 1000);
        ASSERT_NE(box, nullptr);
        const auto input = InputFor(ScriptWord(word).value(), ReadWindowView(box).value());
        ASSERT_TRUE(input);
        EXPECT_TRUE(Give(*input));
        // result is written on the shower thread, so the test joins that thread before reading it.
        shower.Join();
        EXPECT_EQ(result, answer);
    }
}

} // namespace
