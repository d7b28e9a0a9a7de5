// The console display on its own thread, on real time: a script played from a pipe, keys from a terminal,
// and a reader that goes away. Deadlines only keep a broken display from hanging a test; no speed is
// asserted.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/base/Threads.h"
#include "platform/display/console/ConsoleDisplay.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/Robot.h"

namespace {

using namespace platform::window;
using platform::display::console::ConsoleDisplay;

// Control ids shared by the template and the procedures below.
constexpr int IDC_STATUS = 100;
constexpr int IDC_START = 101;
constexpr int IDC_VERBOSE = 102;
// readyTimer re-enables Start after a click; failsafeTimer ends the last test's message loop if
// the click never arrives.
constexpr UINT_PTR readyTimer = 1;
constexpr UINT_PTR failsafeTimer = 2;
// Milliseconds; every wait for output or for a dialog to end gives up after this.
constexpr DWORD deadline = 10000;

constexpr DialogItem sessionItems[] = {
    LTEXT(L"Not started", IDC_STATUS, 7, 7, 120, 8),
    PUSHBUTTON(L"Start", IDC_START, 7, 20, 50, 14),
    AUTOCHECKBOX(L"Verbose", IDC_VERBOSE, 7, 38, 80, 10),
};
// Tests find the window by its "Session" caption, and the display prints it as the heading "==
// Session ==".
constexpr DialogTemplate sessionDialog{
    700,         0,          0,
    140,         60,         DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
    0,           L"Session", FONT(8, L"MS Shell Dlg"),
    sessionItems};

// What the session dialog went through. Start disables its button until, a moment later, the dialog is
// ready again and says how often it started; Cancel ends it.
struct Session {
    // Handled messages in the order they came, as short names.
    std::vector<std::string> events;
    int starts = 0;

    // WM_INITDIALOG stores the Session passed in lParam as the window's user data, and later
    // messages read it back; messages that arrive before that find null and are ignored.
    static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
            return TRUE;
        }
        auto* const self = reinterpret_cast<Session*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
        if (self != nullptr) {
            self->Handle(dialog, message, wParam);
        }
        return FALSE;
    }

    void Handle(HWND dialog, UINT message, WPARAM wParam) {
        if (message == WM_TIMER && wParam == readyTimer) {
            KillTimer(dialog, readyTimer);
            events.push_back("ready");
            EnableWindow(GetDlgItem(dialog, IDC_START), TRUE);
            // starts is 1 after the first click and 2 after the second; any count other than 1
            // also shows "Started twice".
            SetDlgItemTextW(dialog, IDC_STATUS, starts == 1 ? L"Started once" : L"Started twice");
        } else if (message == WM_COMMAND && LOWORD(wParam) == IDC_START) {
            events.push_back("start");
            ++starts;
            EnableWindow(GetDlgItem(dialog, IDC_START), FALSE);
            // Start stays disabled for 200 ms, so the script's second click has to wait until the
            // button takes input again.
            SetTimer(dialog, readyTimer, 200, nullptr);
        } else if (message == WM_COMMAND && LOWORD(wParam) == IDC_VERBOSE) {
            events.push_back("verbose");
        } else if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
        }
    }
};

// A modal dialog on a platform thread of its own.
class DialogThread {
public:
    // run is declared before handle and so built first; the new thread reads it at once.
    DialogThread(const DialogTemplate& dialogTemplate, DLGPROC procedure, LPARAM parameter)
        : run{&dialogTemplate, procedure, parameter},
          handle(CreateThread(nullptr, 0, Run, &run, 0, nullptr)) {}
    DialogThread(const DialogThread&) = delete;
    DialogThread& operator=(const DialogThread&) = delete;
    // Joins the thread first, so run, which the thread writes, outlives the dialog.
    ~DialogThread() {
        WaitForSingleObject(handle, INFINITE);
        CloseHandle(handle);
    }

    // False when the dialog is still open after deadline.
    bool Ended() { return WaitForSingleObject(handle, deadline) == WAIT_OBJECT_0; }
    INT_PTR Result() const { return run.result; }

private:
    struct Run {
        const DialogTemplate* dialogTemplate;
        DLGPROC procedure;
        LPARAM parameter;
        INT_PTR result = 0;
    };

    // Runs the modal loop on this thread; DialogBoxIndirectParamW returns the value passed to
    // EndDialog.
    static DWORD Run(LPVOID parameter) {
        auto* const run = static_cast<struct Run*>(parameter);
        run->result =
            DialogBoxIndirectParamW(nullptr, run->dialogTemplate, nullptr, run->procedure, run->parameter);
        return 0;
    }

    // The struct keyword is needed here because the static function Run hides the type's name.
    struct Run run;
    HANDLE const handle;
};

class Pipe {
public:
    // O_CLOEXEC keeps both ends from being inherited across exec.
    Pipe() { EXPECT_EQ(pipe2(ends.data(), O_CLOEXEC), 0); }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        CloseReader();
        CloseWriter();
    }

    int Reader() const { return ends[0]; }
    int Writer() const { return ends[1]; }
    void CloseReader() { Close(ends[0]); }
    void CloseWriter() { Close(ends[1]); }

private:
    // Setting the end to -1 makes a second close, such as the destructor's, do nothing.
    static void Close(int& end) {
        if (end >= 0) {
            close(end);
            end = -1;
        }
    }

    std::array<int, 2> ends{-1, -1};
};

// Reads what the display writes until every one of the texts appeared; false when they did not in time.
bool ReadUntil(int descriptor, std::string& transcript, const std::vector<std::string_view>& texts) {
    // One deadline covers all reads together, not each read separately.
    const auto stop = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline);
    const auto all = [&] {
        return std::ranges::all_of(
            texts, [&](std::string_view text) { return transcript.find(text) != std::string::npos; });
    };
    while (!all()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(stop - std::chrono::steady_clock::now());
        pollfd wait{descriptor, POLLIN, 0};
        // Fails when the time is up, poll timed out, or poll failed.
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        std::array<char, 4096> bytes{};
        const ssize_t count = read(descriptor, bytes.data(), bytes.size());
        // 0 means the writer closed and a negative count is an error; either way the missing texts
        // can no longer come.
        if (count <= 0) {
            return false;
        }
        transcript.append(bytes.data(), static_cast<std::size_t>(count));
    }
    return true;
}

// Splits on \n and drops every \r, so CRLF and LF lines compare alike; text after the last newline
// is not returned.
std::vector<std::string> LinesOf(const std::string& transcript) {
    std::vector<std::string> lines;
    std::string line;
    for (char character : transcript) {
        if (character == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (character != '\r') {
            line += character;
        }
    }
    return lines;
}

// The lines appear in this order, others possibly between them.
void ExpectInOrder(const std::string& transcript, const std::vector<std::string>& expected) {
    const std::vector<std::string> lines = LinesOf(transcript);
    auto next = lines.begin();
    for (const std::string& line : expected) {
        // Searches only after the previous match, so each expected line must come later, and two
        // expected "> 1" lines need two separate matches.
        next = std::find(next, lines.end(), line);
        ASSERT_NE(next, lines.end()) << "missing in order: " << line << "\n" << transcript;
        ++next;
    }
}

TEST(ConsoleDisplay, AScriptPlaysASessionInStepWithTheWindows) {
    Pipe input;
    // As the expected transcript shows: "1", a blank line, "1" with a CRLF ending, a text line
    // that becomes a wait for that text, and "  2", echoed as "> 2".
    const std::string_view script = "1\n\n1\r\nStarted twice\n  2\n";
    ASSERT_EQ(write(input.Writer(), script.data(), script.size()), static_cast<ssize_t>(script.size()));
    // Closing the writer lets the display reach end of input and print "-- input ended --".
    input.CloseWriter();
    Pipe output;
    Session session;
    DialogThread dialog(sessionDialog, Session::Procedure, reinterpret_cast<LPARAM>(&session));
    std::string transcript;
    {
        // Reads the script and writes the screen from a thread of its own; this scope closes
        // before the dialog thread is joined.
        ConsoleDisplay display(input.Reader(), output.Writer());
        EXPECT_TRUE(ReadUntil(output.Reader(), transcript, {"-- input ended --", "[2] [x] Verbose"}))
            << transcript;
        // The script has no close step, so the test closes the window; the result check below
        // shows it ended with IDCANCEL.
        EXPECT_TRUE(Robot::ClickCloseBox(Robot::FindTopLevelWindow(L"Session")));
        EXPECT_TRUE(dialog.Ended());
    }
    EXPECT_EQ(dialog.Result(), IDCANCEL);
    // The second click waited for the button to take input again, the last one for the text.
    EXPECT_EQ(session.events, (std::vector<std::string>{"start", "ready", "start", "ready", "verbose"}));
    ExpectInOrder(transcript,
                  {"", "== Session ==", "Not started", "[1] Start", "[2] [ ] Verbose", "Menu: [X] Close",
                   "> 1", "> 1", "> wait for \"Started twice\"", "> 2", "-- input ended --"});
    // The status text appears only after a click echo, once the first ready timer set it.
    ExpectInOrder(transcript, {"> 1", "Started twice"});
}

// Start ends the dialog.
INT_PTR EndOnStart(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_START) {
        EndDialog(dialog, IDC_START);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

TEST(ConsoleDisplay, ATerminalGivesKeysAsTheyArePressedAndGetsItsModeBack) {
    // A pseudo-terminal: the display gets the terminal end, and the test types and reads the
    // screen through the controller end.
    const int controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(controller, 0);
    ASSERT_EQ(grantpt(controller), 0);
    ASSERT_EQ(unlockpt(controller), 0);
    const int terminal = open(ptsname(controller), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    // The mode before the display starts, compared after it is destroyed.
    termios before{};
    ASSERT_EQ(tcgetattr(terminal, &before), 0);
    {
        DialogThread dialog(sessionDialog, EndOnStart, 0);
        std::string transcript;
        {
            ConsoleDisplay display(terminal, terminal);
            termios raw{};
            ASSERT_EQ(tcgetattr(terminal, &raw), 0);
            // While the display runs, canonical input and echo are off, so keys arrive one by one
            // and unechoed.
            EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
            EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl+C still interrupts";

            EXPECT_TRUE(ReadUntil(controller, transcript, {"[1] Start"})) << transcript;
            // One key press, no Enter: the terminal hands it over at once.
            ASSERT_EQ(write(controller, "1", 1), 1);
            EXPECT_TRUE(dialog.Ended());
            EXPECT_TRUE(ReadUntil(controller, transcript, {"> 1"})) << transcript;
        }
        EXPECT_EQ(dialog.Result(), IDC_START);
    }
    termios after{};
    ASSERT_EQ(tcgetattr(terminal, &after), 0);
    // Destroying the display gave back the local flags and the VMIN and VTIME settings.
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
    close(terminal);
    close(controller);
}

TEST(ConsoleDisplay, AReaderThatWentAwayStopsTheDisplayWithoutHarmingTheProgram) {
    // Either a Start click or the failsafe timer ends the message loop below.
    struct Clicks {
        bool started = false;
        bool timedOut = false;

        static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_INITDIALOG) {
                SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
                return TRUE;
            }
            if (auto* const self = reinterpret_cast<Clicks*>(GetWindowLongPtrW(dialog, GWLP_USERDATA))) {
                self->started |= message == WM_COMMAND && LOWORD(wParam) == IDC_START;
                self->timedOut |= message == WM_TIMER && wParam == failsafeTimer;
            }
            return FALSE;
        }
    };
    Clicks clicks;
    // A modeless dialog on the test's own thread, so the test pumps its messages.
    HWND const dialog = CreateDialogIndirectParamW(nullptr, &sessionDialog, nullptr, Clicks::Procedure,
                                                   reinterpret_cast<LPARAM>(&clicks));
    ASSERT_NE(dialog, nullptr);
    // Disabled so the script's click cannot happen before the output reader is closed.
    EnableWindow(GetDlgItem(dialog, IDC_START), FALSE);
    Pipe input;
    ASSERT_EQ(write(input.Writer(), "1\n", 2), 2);
    Pipe output;
    {
        ConsoleDisplay display(input.Reader(), output.Writer());
        std::string transcript;
        EXPECT_TRUE(ReadUntil(output.Reader(), transcript, {"[1] Start (disabled)"})) << transcript;
        // From now on the display writes into a pipe with no reader, which raises SIGPIPE or fails
        // with EPIPE; the test passes only if the process survives and the click still arrives.
        output.CloseReader();
        // The script's click can come now; the display writes its echo to nobody right after giving it.
        EnableWindow(GetDlgItem(dialog, IDC_START), TRUE);
        SetTimer(dialog, failsafeTimer, deadline, nullptr);
        MSG msg;
        // GetMessageW returns 0 on WM_QUIT and -1 on error; both end the loop.
        while (!clicks.started && !clicks.timedOut && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The click arrived even though its echo had nowhere to go.
    EXPECT_TRUE(clicks.started);
    DestroyWindow(dialog);
}

} // namespace
