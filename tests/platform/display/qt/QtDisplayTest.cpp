// The window view against a small dialog with one control of each kind (SettingsDialog.h), run on a thread
// of its own as a program runs its dialogs: what the widgets show, what a person's input through them gives
// the window system, and what a screen reader and the clipboard get. Real time, under the test program's
// own X server; deadlines only keep a broken view from hanging a test.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "../SettingsDialog.h"
#include "Screenshots.h"
#include "VirtualScreen.h"
#include "platform/display/qt/Mirror.h"
#include "platform/display/qt/QtDisplay.h"
#include "platform/window/DialogUnits.h"
#include "platform/window/Robot.h"
#include "support/platform/window/WindowTestSupport.h"

namespace {

using platform::display::qt::Mirror;
using platform::display::qt::NoWindows;
using platform::display::qt::QtDisplay;
using platform::window::TemplateRect;

// Milliseconds, the unit every Robot wait here takes.
constexpr DWORD deadline = 10000;
// Private messages in the WM_APP range, which the dialog manager leaves alone; posting them makes
// the dialog's own thread end or enable it.
constexpr UINT WM_END = WM_APP;
constexpr UINT WM_ENABLE_DIALOG = WM_APP + 1;

// What the dialog's procedure got, in order, as "command <id>" and "syscommand <id>"; the label says how
// many, so that a test can wait for them through the window system.
class Events {
public:
    // Called from the dialog's thread while the test thread reads, so every access takes the lock.
    void Add(const std::wstring& event) {
        const std::lock_guard lock(mutex);
        events.push_back(event);
    }
    std::vector<std::wstring> All() {
        const std::lock_guard lock(mutex);
        return events;
    }
    std::size_t Count() {
        const std::lock_guard lock(mutex);
        return events.size();
    }

private:
    std::mutex mutex;
    std::vector<std::wstring> events;
};

// One list for the whole process, kept across tests, so each test counts from the number already
// there rather than from zero.
Events& TheEvents() {
    static Events events;
    return events;
}

// TRUE tells the dialog manager a message was handled; FALSE lets its default handling go on.
INT_PTR SettingsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        FillSettings(dialog);
        return TRUE;
    case WM_COMMAND:
    case WM_SYSCOMMAND: {
        // For WM_COMMAND only the low word of wParam is the control's id; a system command's id is
        // the whole wParam.
        const auto id = message == WM_COMMAND ? LOWORD(wParam) : wParam;
        TheEvents().Add((message == WM_COMMAND ? L"command " : L"syscommand ") + std::to_wstring(id));
        // The label changes from inside the procedure, so the view sees the new count as an
        // ordinary text change.
        SetDlgItemTextW(dialog, IDC_LABEL, std::to_wstring(TheEvents().Count()).c_str());
        // The system menu's Close goes on to the dialog as Cancel.
        return message == WM_COMMAND ? TRUE : FALSE;
    }
    case WM_ENABLE_DIALOG:
        EnableWindow(dialog, static_cast<BOOL>(wParam));
        return TRUE;
    case WM_END:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

class QtDisplayTest : public testing::Test {
protected:
    // DialogBoxIndirectParamW runs a modal loop and returns only after EndDialog, so it gets a
    // thread of its own, and the test waits for its window to appear by title.
    void SetUp() override {
        SKIP_WITHOUT_VIRTUAL_SCREEN();
        display = &VirtualScreen::Display();
        dialogThread.emplace(
            [] { DialogBoxIndirectParamW(nullptr, &settingsDialog, nullptr, SettingsProcedure, 0); });
        dialog = Robot::WaitForTopLevelWindow(L"Settings", deadline);
        ASSERT_NE(dialog, nullptr);
    }

    // Ending the dialog first lets DialogBoxIndirectParamW return on its thread before that thread
    // is reset; dialog is null when a test has already ended it.
    void TearDown() override {
        if (dialog != nullptr) {
            PostMessageW(dialog, WM_END, 0, 0);
        }
        dialogThread.reset();
    }

    HWND Item(int id) const { return GetDlgItem(dialog, id); }

    // qobject_cast gives null when the view shows the control as another kind of widget, so a
    // wrong kind fails the null checks instead of being used as the wrong type.
    template <typename Widget>
    Widget* WidgetOf(Mirror& view, int id) const {
        return qobject_cast<Widget*>(view.WidgetOf(Item(id)));
    }

    // The events the procedure got, once there are `count` of them.
    std::vector<std::wstring> EventsOnce(std::size_t count) {
        // An EXPECT rather than an ASSERT: on timeout the test goes on with what did arrive, and
        // the comparisons that follow show what is missing.
        EXPECT_TRUE(Robot::WaitUntil([&] { return TheEvents().Count() >= count; }, deadline))
            << "only " << TheEvents().Count() << " events of " << count;
        return TheEvents().All();
    }

    QtDisplay* display = nullptr;
    std::optional<TestThread> dialogThread;
    HWND dialog = nullptr;
};

// RECT's right and bottom lie one past the last pixel: {10, 20, 110, 40} gives a QRect at (10,
// 20), 100 by 20.
QRect Rect(const RECT& rect) {
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

TEST_F(QtDisplayTest, ShowsEachControlAsTheWidgetForItsKindAtItsRectangleInItsState) {
    // Widgets are used only on the display thread, where Qt requires them to be, so every look at
    // them goes through OnDisplayThread.
    display->OnDisplayThread([&](Mirror& view) {
        QWidget* const window = view.WidgetOf(dialog);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), "Settings");
        EXPECT_EQ(window->size(), Rect(TemplateRect(0, 0, 220, 130)).size()) << "dialog units at 6 x 13";

        auto* const label = WidgetOf<QLabel>(view, IDC_LABEL);
        auto* const notes = WidgetOf<QPlainTextEdit>(view, IDC_NOTES);
        auto* const ok = WidgetOf<QPushButton>(view, IDOK);
        auto* const cancel = WidgetOf<QPushButton>(view, IDCANCEL);
        auto* const remember = WidgetOf<QCheckBox>(view, IDC_REMEMBER);
        auto* const colour = WidgetOf<QComboBox>(view, IDC_COLOUR);
        auto* const link = WidgetOf<QLabel>(view, IDC_LINK);
        auto* const progress = WidgetOf<QProgressBar>(view, IDC_PROGRESS);
        ASSERT_TRUE(label && notes && ok && cancel && remember && colour && link && progress);
        // The picture control is shown as a QLabel as well.
        EXPECT_NE(WidgetOf<QLabel>(view, IDC_PICTURE), nullptr);

        EXPECT_EQ(label->geometry(), Rect(TemplateRect(7, 7, 100, 8)));
        EXPECT_EQ(ok->geometry(), Rect(TemplateRect(7, 52, 50, 14)));
        EXPECT_EQ(progress->geometry(), Rect(TemplateRect(7, 112, 200, 10)));
        EXPECT_EQ(label->text(), "Name:") << "the mnemonic's ampersand is not drawn";
        EXPECT_EQ(notes->toPlainText(), "First line\nSecond line");
        EXPECT_TRUE(notes->isReadOnly());
        EXPECT_TRUE(ok->isDefault());
        EXPECT_FALSE(cancel->isDefault());
        // The push button keeps the ampersand, because Qt buttons draw it as a mnemonic
        // themselves; the label's ampersand is stripped instead.
        EXPECT_EQ(cancel->text(), "&Cancel");
        EXPECT_FALSE(remember->isChecked());
        ASSERT_EQ(colour->count(), 2);
        EXPECT_EQ(colour->itemText(0), "Red");
        // Index 1 is the selection the dialog starts with; the key and message below move it to 0.
        EXPECT_EQ(colour->currentIndex(), 1);
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor) << "it tells its parent of clicks";
        EXPECT_EQ(progress->value(), 25);
        EXPECT_FALSE(progress->isTextVisible());
    });

    // The program changes its controls from the dialog's own thread, as programs do.
    SendDlgItemMessageW(dialog, IDC_REMEMBER, BM_SETCHECK, BST_CHECKED, 0);
    // No wait comes between these calls and the checks below: each change must already be in the
    // widgets by the time the display thread runs the next call.
    SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETPOS, 60, 0);
    SendDlgItemMessageW(dialog, IDC_COLOUR, CB_SETCURSEL, 0, 0);
    EnableWindow(Item(IDCANCEL), FALSE);
    ShowWindow(Item(IDC_LINK), SW_HIDE);
    SetDlgItemTextW(dialog, IDC_NOTES, L"Replaced");
    display->OnDisplayThread([&](Mirror& view) {
        EXPECT_TRUE(WidgetOf<QCheckBox>(view, IDC_REMEMBER)->isChecked());
        EXPECT_EQ(WidgetOf<QProgressBar>(view, IDC_PROGRESS)->value(), 60);
        EXPECT_EQ(WidgetOf<QComboBox>(view, IDC_COLOUR)->currentIndex(), 0);
        EXPECT_FALSE(WidgetOf<QPushButton>(view, IDCANCEL)->isEnabled());
        EXPECT_FALSE(WidgetOf<QLabel>(view, IDC_LINK)->isVisible());
        EXPECT_EQ(WidgetOf<QPlainTextEdit>(view, IDC_NOTES)->toPlainText(), "Replaced");
    });

    // The handle is kept, and dialog is cleared so that TearDown posts nothing to a window that is
    // gone; once the window is destroyed, the view must return null for it.
    const HWND ended = dialog;
    PostMessageW(dialog, WM_END, 0, 0);
    dialog = nullptr;
    ASSERT_TRUE(Robot::WaitUntil([&] { return !IsWindow(ended); }, deadline));
    display->OnDisplayThread([&](Mirror& view) { EXPECT_EQ(view.WidgetOf(ended), nullptr) << "forgotten"; });
}

TEST_F(QtDisplayTest, ClicksKeysPicksAndTheSystemMenuGoBackAsInputToTheWindowsThread) {
    // The baseline count, since the event list holds events from earlier tests.
    const auto events = TheEvents().Count();
    display->OnDisplayThread(
        [&](Mirror& view) { QTest::mouseClick(WidgetOf<QCheckBox>(view, IDC_REMEMBER), Qt::LeftButton); });
    // An automatic check box both reports the click as a command with its own id and lets the
    // window system check it.
    EXPECT_EQ(EventsOnce(events + 1).back(), L"command " + std::to_wstring(IDC_REMEMBER));
    EXPECT_EQ(Robot::CheckState(Item(IDC_REMEMBER)), BST_CHECKED) << "the window system checked it";
    display->OnDisplayThread([&](Mirror& view) {
        EXPECT_TRUE(WidgetOf<QCheckBox>(view, IDC_REMEMBER)->isChecked()) << "and the box shows it";
        // Key Up moves the combo box from item 1 to item 0, which comes back as a command and as
        // the window system's selection.
        QTest::keyClick(WidgetOf<QComboBox>(view, IDC_COLOUR), Qt::Key_Up);
    });
    EXPECT_EQ(EventsOnce(events + 2).back(), L"command " + std::to_wstring(IDC_COLOUR));
    EXPECT_EQ(Robot::ComboSelection(Item(IDC_COLOUR)), 0);

    // A plain check box is marked by its program, which this one does not do: clicked, it stays as it is.
    const HWND remember = Item(IDC_REMEMBER);
    // Clears the button-type bits and sets BS_CHECKBOX, making the box a plain one that is not
    // toggled on a click. It stays checked from the first click, and the command still arrives.
    SetWindowLongW(remember, GWL_STYLE, (GetWindowLongW(remember, GWL_STYLE) & ~BS_TYPEMASK) | BS_CHECKBOX);
    display->OnDisplayThread(
        [&](Mirror& view) { QTest::mouseClick(WidgetOf<QCheckBox>(view, IDC_REMEMBER), Qt::LeftButton); });
    EXPECT_EQ(EventsOnce(events + 3).back(), L"command " + std::to_wstring(IDC_REMEMBER));
    display->OnDisplayThread(
        [&](Mirror& view) { EXPECT_TRUE(WidgetOf<QCheckBox>(view, IDC_REMEMBER)->isChecked()); });

    struct Action {
        const char* what;
        std::function<void(Mirror&)> act;
        // The events it gives, in order.
        std::vector<std::wstring> gives;
    };
    // IDCANCEL and IDOK are 2 and 1, so Esc and the Cancel button both give "command 2", and Enter
    // on the default button gives "command 1".
    const std::wstring cancel = L"command 2";
    // The procedure returns FALSE for system commands, so the dialog manager turns SC_CLOSE into a
    // Cancel command. Alt+F4 and the close box therefore give two events each. Cancel never ends
    // this dialog, because the procedure handles it without EndDialog, so every action finds it
    // still open.
    const std::wstring close = L"syscommand " + std::to_wstring(SC_CLOSE);
    const std::vector<Action> actions = {
        {"a click on a push button",
         [&](Mirror& view) { QTest::mouseClick(WidgetOf<QPushButton>(view, IDCANCEL), Qt::LeftButton); },
         {cancel}},
        {"a click on a link",
         [&](Mirror& view) { QTest::mouseClick(WidgetOf<QLabel>(view, IDC_LINK), Qt::LeftButton); },
         {L"command " + std::to_wstring(IDC_LINK)}},
        {"Enter",
         [&](Mirror& view) { QTest::keyClick(view.WidgetOf(dialog), Qt::Key_Return); },
         {L"command 1"}},
        {"Esc", [&](Mirror& view) { QTest::keyClick(view.WidgetOf(dialog), Qt::Key_Escape); }, {cancel}},
        // The system menu's Close, which the dialog takes as Cancel.
        {"Alt+F4",
         [&](Mirror& view) { QTest::keyClick(view.WidgetOf(dialog), Qt::Key_F4, Qt::AltModifier); },
         {close, cancel}},
        {"the close box", [&](Mirror& view) { view.WidgetOf(dialog)->close(); }, {close, cancel}},
        {"the system menu's appended item",
         [&](Mirror& view) {
             // The system menu is shown as a QMenu child of the dialog's widget; triggering the
             // appended item sends its id as a system command and nothing else.
             QMenu* const menu = view.WidgetOf(dialog)->findChild<QMenu*>();
             ASSERT_NE(menu, nullptr);
             ASSERT_EQ(menu->actions().size(), 3) << "Close, a separator and About";
             EXPECT_EQ(menu->actions()[2]->text(), "&About Settings...");
             menu->actions()[2]->trigger();
         },
         {L"syscommand " + std::to_wstring(IDM_ABOUT)}},
    };
    // For each action, waits for as many new events as it should give and compares only those.
    // With 3 before and {close, cancel} expected, it waits for 5 and compares events 3 and 4.
    for (const Action& action : actions) {
        SCOPED_TRACE(action.what);
        const auto before = TheEvents().Count();
        display->OnDisplayThread(action.act);
        const auto got = EventsOnce(before + action.gives.size());
        EXPECT_EQ(std::vector<std::wstring>(got.begin() + static_cast<std::ptrdiff_t>(before), got.end()),
                  action.gives);
    }
}

TEST_F(QtDisplayTest, ADisabledWindowTakesNoInputAsOnWindows) {
    // Posted so that EnableWindow runs on the dialog's thread; the wait makes sure the window
    // system sees it disabled before any input is tried.
    PostMessageW(dialog, WM_ENABLE_DIALOG, FALSE, 0);
    ASSERT_TRUE(Robot::WaitUntil([&] { return !Robot::IsEnabled(dialog); }, deadline));
    const auto events = TheEvents().Count();
    display->OnDisplayThread([&](Mirror& view) {
        QTest::mouseClick(WidgetOf<QCheckBox>(view, IDC_REMEMBER), Qt::LeftButton);
        QTest::mouseClick(WidgetOf<QPushButton>(view, IDOK), Qt::LeftButton);
        QTest::keyClick(view.WidgetOf(dialog), Qt::Key_Escape);
        view.WidgetOf(dialog)->close();
        // The widget must not toggle its own mark either, or the view would show a state the
        // window system never had.
        EXPECT_FALSE(WidgetOf<QCheckBox>(view, IDC_REMEMBER)->isChecked())
            << "not even the box's own mark moved";
    });
    // Enabled again, the same click arrives, and nothing that was refused arrives before it.
    PostMessageW(dialog, WM_ENABLE_DIALOG, TRUE, 0);
    // Enabling also goes through the dialog's thread, and the wait is for the window system to
    // report it enabled.
    ASSERT_TRUE(Robot::WaitUntil([&] { return Robot::IsEnabled(dialog); }, deadline));
    display->OnDisplayThread(
        [&](Mirror& view) { QTest::mouseClick(WidgetOf<QCheckBox>(view, IDC_REMEMBER), Qt::LeftButton); });
    const auto got = EventsOnce(events + 1);
    // Exactly one new event: any refused click, key or close that was queued instead of dropped
    // would make the list longer.
    EXPECT_EQ(got.size(), events + 1);
    EXPECT_EQ(got.back(), L"command " + std::to_wstring(IDC_REMEMBER));
}

TEST_F(QtDisplayTest, TextsCanBeCopiedAndCtrlCInAMessageBoxCopiesItWhole) {
    display->OnDisplayThread([&](Mirror& view) {
        auto* const notes = WidgetOf<QPlainTextEdit>(view, IDC_NOTES);
        // The read-only notes must still be selectable, so that their text can be copied through
        // Qt's clipboard.
        EXPECT_TRUE(notes->textInteractionFlags() & Qt::TextSelectableByMouse);
        notes->selectAll();
        notes->copy();
        EXPECT_EQ(QApplication::clipboard()->text(), "First line\nSecond line");
    });

    int answer = 0;
    // MessageBoxW blocks until the box is answered, so it runs on its own thread, and the box is
    // found by its caption and its owner.
    TestThread asking([&] {
        answer = MessageBoxW(dialog, L"The amplifier did not answer.", L"Installer",
                             MB_OKCANCEL | MB_ICONEXCLAMATION);
    });
    const HWND box = Robot::WaitForTopLevelWindow({.caption = L"Installer", .owner = dialog}, deadline);
    ASSERT_NE(box, nullptr);
    display->OnDisplayThread([&](Mirror& view) {
        // Ctrl+C in a message box copies the whole box: title, text and buttons between dashed
        // lines.
        QTest::keyClick(view.WidgetOf(box), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(),
                  "---------------------------\nInstaller\n---------------------------\n"
                  "The amplifier did not answer.\n---------------------------\n"
                  "OK   Cancel   \n---------------------------\n");
        // Esc answers an OK/Cancel box with IDCANCEL. Join waits for MessageBoxW to return, so
        // `answer` is read only after the other thread has written it.
        QTest::keyClick(view.WidgetOf(box), Qt::Key_Escape);
    });
    asking.Join();
    EXPECT_EQ(answer, IDCANCEL);
}

TEST_F(QtDisplayTest, WidgetsCarryTheNamesAndRolesAScreenReaderNeeds) {
    display->OnDisplayThread([&](Mirror& view) {
        const auto accessible = [&](int id) {
            return QAccessible::queryAccessibleInterface(view.WidgetOf(Item(id)));
        };
        struct Expected {
            int id;
            QAccessible::Role role;
            QString name;
        };
        for (const Expected& expected :
             {Expected{IDOK, QAccessible::Button, "OK"}, Expected{IDCANCEL, QAccessible::Button, "Cancel"},
              Expected{IDC_REMEMBER, QAccessible::CheckBox, "Remember me"},
              Expected{IDC_LABEL, QAccessible::StaticText, "Name:"},
              Expected{IDC_PROGRESS, QAccessible::ProgressBar, ""}}) {
            // The progress bar's name is empty, so only its role is checked.
            QAccessibleInterface* const widget = accessible(expected.id);
            ASSERT_NE(widget, nullptr) << expected.id;
            EXPECT_EQ(widget->role(), expected.role) << expected.id;
            if (!expected.name.isEmpty()) {
                EXPECT_EQ(widget->text(QAccessible::Name), expected.name) << expected.id;
            }
        }
        QAccessibleInterface* const notes = accessible(IDC_NOTES);
        EXPECT_EQ(notes->role(), QAccessible::EditableText);
        EXPECT_TRUE(notes->state().readOnly) << "read as a read-only text";
        EXPECT_EQ(QAccessible::queryAccessibleInterface(view.WidgetOf(dialog))->text(QAccessible::Name),
                  "Settings");
    });
}

TEST_F(QtDisplayTest, PicturesStayAlikeThroughAHintingChangeButNotWithAControlMissingOrDisabled) {
    display->OnDisplayThread([&](Mirror& view) {
        QWidget& window = *view.WidgetOf(dialog);
        // The unchanged window is the reference for all three comparisons below.
        const QImage picture = Screenshot(window);

        for (QWidget* const widget : window.findChildren<QWidget*>()) {
            QFont font = widget->font();
            font.setHintingPreference(QFont::PreferFullHinting);
            widget->setFont(font);
        }
        // Full hinting must change the pixels, as the EXPECT_NE checks, yet stay within the cell
        // tolerance. Disabling Cancel and then hiding it must both go beyond it.
        const Likeness hinted = Compare(Screenshot(window), picture);
        EXPECT_TRUE(hinted.Alike()) << hinted.differingCells << " of " << hinted.cells;
        EXPECT_NE(Screenshot(window), picture) << "the hinting did change";

        auto* const cancel = WidgetOf<QPushButton>(view, IDCANCEL);
        cancel->setEnabled(false);
        const Likeness disabled = Compare(Screenshot(window), picture);
        EXPECT_FALSE(disabled.Alike()) << disabled.differingCells << " of " << disabled.cells;
        cancel->hide();
        const Likeness missing = Compare(Screenshot(window), picture);
        EXPECT_FALSE(missing.Alike()) << missing.differingCells << " of " << missing.cells;
    });
}

// Qt starts once in a process: the test starts it in a process of its own.
TEST(QtDisplayStart, WithoutADisplayServerItSaysWhyAndCannotStartAgain) {
    // EXPECT_EXIT runs the block in a child process, and _Exit ends it there without running
    // destructors. The child points DISPLAY at a display with no server. The first QtDisplay must
    // throw NoWindows, whose message on stderr is matched. A second QtDisplay must throw
    // logic_error, because Qt cannot start again in that process. Only that path exits with 0, and
    // every other path exits with 1.
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":4095", 1);
            try {
                const QtDisplay display;
            } catch (const NoWindows& failure) {
                std::fprintf(stderr, "%s\n", failure.what());
                try {
                    const QtDisplay again;
                } catch (const std::logic_error&) {
                    std::_Exit(0);
                }
            }
            std::_Exit(1);
        },
        testing::ExitedWithCode(0), "could not connect to display :4095");
}

// A high-DPI screen, as Qt is told of one: every size the window system gives is drawn twice as large.
TEST(QtDisplayStart, ScalesOnAHighDpiScreen) {
    SKIP_WITHOUT_VIRTUAL_SCREEN();
    // The scale factor is set in the child before Qt starts. The widget's size stays in logical
    // units, equal to the dialog's template size, while the grabbed image is twice that in pixels.
    // The sizes are printed for a failing run; the empty pattern matches any output, and only the
    // exit code decides.
    EXPECT_EXIT(
        {
            setenv("QT_SCALE_FACTOR", "2", 1);
            QtDisplay display;
            const SettingsDialog dialog;
            QSize logical;
            QImage picture;
            display.OnDisplayThread([&](Mirror& view) {
                logical = view.WidgetOf(dialog.Handle())->size();
                picture = view.WidgetOf(dialog.Handle())->grab().toImage();
            });
            std::fprintf(stderr, "%dx%d drawn as %dx%d\n", logical.width(), logical.height(), picture.width(),
                         picture.height());
            std::_Exit(logical == Rect(TemplateRect(0, 0, 220, 130)).size() && picture.size() == logical * 2
                           ? 0
                           : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
