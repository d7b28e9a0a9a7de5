/*
 * Runs one installer session. The installer app runs on the calling thread through AfxWinMain, a
 * Person thread works its dialogs through the robot, and an optional disturber thread runs
 * alongside. The person ticks the box if chosen, presses Install, then answers dialogs in a loop
 * until a result box appears. Each look sorts the windows main owns into the not-found dialog, its
 * failed-Retry box, the chooser or the result box. Everything the person sees and does goes into
 * the shared SessionRecord, and any wait that runs out adds a problem and stops them.
 */
#include "Session.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/CUserInstallerApp.h"
#include "platform/base/Threads.h"
#include "platform/base/Utf8.h"
#include "platform/framework/CWinApp.h"
#include "platform/window/Robot.h"
#include "platform/window/WindowState.h"
#include "resources/strings/ResourceIds.h"
#include "support/app/InstallerSupport.h"
#include "support/platform/window/WindowTestSupport.h"

namespace soak {
namespace {

// The top-level windows by caption, for a report of what was left open.
std::string Windows() {
    std::string text;
    for (HWND window : platform::window::TopLevelWindows()) {
        // A window with an empty caption still shows as "", so "none" means that no top-level
        // window exists at all; two windows A and B give "A", "B".
        text += (text.empty() ? "\"" : ", \"") + platform::ToUtf8(Robot::Text(window)) + "\"";
    }
    return text.empty() ? "none" : text;
}

// The person at the screen. Every wait is bounded by `patience`; one that runs out is a problem and ends
// what they do, and whoever runs the session closes what is left.
class Person {
public:
    Person(const PersonChoice& choice, Model model, SessionRecord& record)
        : choice(choice), model(model), record(record) {}

    // Each step returns early once a wait fails, since Wait has already recorded the problem; the
    // caller closes whatever is still open.
    void Run() {
        main = Robot::WaitForTopLevelWindow({.templateId = IDD_USERINSTALLER_DIALOG}, patience);
        if (main == nullptr) {
            Problem("the main dialog never came");
            return;
        }
        const HWND box = Robot::Child(main, IDC_CUSTOMIZE);
        // Only a tick the box is seen to hold counts; a click alone could be lost while the dialog
        // does not yet take input.
        if (choice.ticks && !(Press(box) && Wait([&] { return Robot::CheckState(box) == BST_CHECKED; },
                                                 "the box to show its tick"))) {
            return;
        }
        if (!Press(Robot::Child(main, IDC_INSTALL)) || !AnswerUntilResult()) {
            return;
        }
        // Esc is retried until the dialog takes it; then the dialog must be seen gone, which lets
        // AfxWinMain return on the main thread.
        if (Wait([&] { return Robot::PressEscape(main) != FALSE; }, "the installer to take Esc")) {
            Wait([&] { return !IsWindow(main); }, "the installer to close");
        }
    }

    HWND Main() const { return main; }

private:
    enum class Sight { Nothing, Result, RetryBox, NotFound, Chooser };

    // Records which windows were open when time ran out, so a hang shows what blocked it.
    bool Wait(const std::function<bool()>& condition, const std::string& what) {
        if (Robot::WaitUntil(condition, patience)) {
            return true;
        }
        Problem("the person waited in vain for " + what + "; windows open: " + Windows());
        return false;
    }

    void Problem(const std::string& text) { record.problems.push_back(text); }

    // A click as soon as the control and its window take input (a box over them takes it away).
    bool Press(HWND control) {
        return Wait([&] { return Robot::Click(control) != FALSE; }, "a control to take a click");
    }

    bool Gone(HWND window) {
        return Wait([&] { return !IsWindow(window); }, "a dialog to close");
    }

    // Dialogs are told by their templates; a box has none, and is told by its owner.
    Sight Look(HWND& window) {
        // The not-found dialog is checked first because a failed Retry puts a caption-less box
        // over it. Here that box belongs to the dialog, while the result box checked last belongs
        // to main, so the order keeps the two apart.
        if ((window = Robot::FindTopLevelWindow({.owner = main, .templateId = IDD_CHECK_FOR_USB_SUB}))) {
            if (const HWND box = Robot::FindTopLevelWindow({.owner = window, .templateId = 0})) {
                window = box;
                return Sight::RetryBox;
            }
            return Sight::NotFound;
        }
        if ((window = Robot::FindTopLevelWindow({.owner = main, .templateId = IDD_SELECT_CUSTOMIZATIONS}))) {
            return Sight::Chooser;
        }
        if ((window = Robot::FindTopLevelWindow({.owner = main, .templateId = 0}))) {
            return Sight::Result;
        }
        return Sight::Nothing;
    }

    bool AnswerUntilResult() {
        unsigned retries = choice.notFound.retries;
        // After a failed Retry the same dialog is seen again, so it is counted once per distinct
        // window: two Retries on one dialog still give notFoundShown 1.
        HWND lastNotFound = nullptr;
        for (;;) {
            HWND window = nullptr;
            Sight sight = Sight::Nothing;
            if (!Wait([&] { return (sight = Look(window)) != Sight::Nothing; },
                      "the installation to go on")) {
                return false;
            }
            switch (sight) {
            case Sight::Result:
                return AnswerResult(window);
            case Sight::RetryBox:
                if (!Wait([&] { return Robot::PressMessageBoxButton(window, IDOK) != FALSE; },
                          "the box of a failed Retry to take OK") ||
                    !Gone(window)) {
                    return false;
                }
                break;
            case Sight::NotFound:
                if (window != lastNotFound) {
                    lastNotFound = window;
                    ++record.notFoundShown;
                }
                // Retries come from the person's budget; once it is spent, the dialog is
                // cancelled.
                if (retries > 0) {
                    --retries;
                    Sleep(choice.notFound.lookMilliseconds);
                    // Retry is answered either by the dialog closing or by the box of a failed
                    // Retry; the next pass of the loop handles both.
                    if (!Press(Robot::Child(window, IDC_RETRY)) ||
                        !Wait(
                            [&] {
                                HWND next = nullptr;
                                return !IsWindow(window) || Look(next) == Sight::RetryBox;
                            },
                            "Retry to be answered")) {
                        return false;
                    }
                } else if (!Press(Robot::Child(window, IDCANCEL)) || !Gone(window)) {
                    return false;
                }
                break;
            case Sight::Chooser:
                if (!AnswerChooser(window)) {
                    return false;
                }
                break;
            case Sight::Nothing:
                break;
            }
        }
    }

    bool AnswerChooser(HWND chooser) {
        if (choice.cancelsChooser) {
            record.chooserCancelled = true;
            return Press(Robot::Child(chooser, IDCANCEL)) && Gone(chooser);
        }
        const HWND list = Robot::Child(chooser, IDC_CUSTOMIZATIONS);
        std::size_t entries = 0;
        // The list fills after the chooser opens, so an empty list is waited out rather than read
        // as no entries.
        if (!Wait([&] { return (entries = Robot::ComboEntries(list).size()) != 0; },
                  "the chooser's entries")) {
            return false;
        }
        // The models offer different numbers of customizations: that is how the person tells whether the
        // installer found the amplifier they plugged in or the one that took its place.
        const unsigned answer = entries == Customizations(model)
                                    ? choice.target
                                    : choice.otherPick % static_cast<unsigned>(entries);
        // Entry counts differ by model. With 3 entries where the plugged model offers another
        // count, otherPick 5 gives entry 5 % 3 = 2. The pick is confirmed by the shown selection
        // before OK, so OK never confirms a stale choice.
        if (!Wait([&] { return Robot::PickComboEntry(list, static_cast<int>(answer)) != FALSE; },
                  "the chooser to take a pick") ||
            !Wait([&] { return Robot::ComboSelection(list) == static_cast<int>(answer); },
                  "the chooser to show the pick")) {
            return false;
        }
        record.picked = answer;
        return Press(Robot::Child(chooser, IDOK)) && Gone(chooser);
    }

    bool AnswerResult(HWND box) {
        // Text, icon and log are read before OK, while the box is still there, so the log is the
        // one shown with the result.
        record.answered = true;
        record.resultText = Robot::MessageBoxText(box);
        record.resultIcon = Robot::MessageBoxIcon(box);
        record.log = Robot::Text(Robot::Child(main, IDC_LOG));
        if (!Wait([&] { return Robot::PressMessageBoxButton(box, IDOK) != FALSE; },
                  "the result box to take OK") ||
            !Wait([&] { return !IsWindow(box) && Robot::IsEnabled(Robot::Child(main, IDC_INSTALL)); },
                  "the installer to be idle again")) {
            return false;
        }
        if (platform::window::TopLevelWindows() != std::vector<HWND>{main}) {
            Problem("windows besides the main dialog after the installation: " + Windows());
        }
        return true;
    }

    const PersonChoice& choice;
    const Model model;
    SessionRecord& record;
    HWND main = nullptr;
};

} // namespace

SessionRecord RunSession(const PersonChoice& choice, Model model,
                         const std::function<void(const std::atomic<bool>& over)>& disturb) {
    SessionRecord record;
    // The disturber learns through this flag that the installer has closed; it is set only after
    // AfxWinMain returns.
    std::atomic<bool> over = false;
    {
        // The app lives only inside this block, so its windows and threads are gone before the
        // final check for leftover windows.
        CUserInstallerApp app;
        TestThread person([&] {
            Person someone(choice, model, record);
            someone.Run();
            // If the person stopped early, their thread closes what is left so that AfxWinMain can
            // return and the joins below do not wait for ever.
            if (IsWindow(someone.Main())) {
                apptest::CloseWhateverIsOpen(someone.Main(), patience);
            }
        });
        std::optional<TestThread> disturber;
        if (disturb) {
            disturber.emplace([&] { disturb(over); });
        }
        // Runs the installer on this thread until its main dialog closes; a nonzero exit code is
        // recorded as a problem, not thrown.
        if (const int exitCode = AfxWinMain(); exitCode != 0) {
            record.problems.push_back("the installer ended with exit code " + std::to_string(exitCode));
        }
        over = true;
        person.Join();
        if (disturber) {
            disturber->Join();
        }
    }
    // This check runs after the app is destroyed, so any window still present outlived the whole
    // session.
    if (!platform::window::TopLevelWindows().empty()) {
        record.problems.push_back("windows left after the installer closed: " + Windows());
    }
    return record;
}

} // namespace soak
