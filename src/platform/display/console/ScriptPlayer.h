#pragma once
// A script read from standard input that is not a terminal, one step a line, played in step with the
// windows so that `printf '1\n1\nesc\n' | program` runs the same way however fast the program is:
//
// - A key word (KeyCommand.h) waits until the active window, as the reader was last shown it, has what it
//   names and takes input there, then gives it. The next line waits until the reader was shown that the
//   key took effect (another window is active, or the active one looks different) or a second passed, so
//   that a second click on a button is not given before the first one's handler disabled it, and a click
//   in a dialog is not taken for done by a change elsewhere.
// - Any other line waits until a visible window shows its text ("Installation completed successfully!").
// - Blank lines are skipped; blanks around a line and a carriage return before its line feed do not count.
//
// Each step taken is echoed for the transcript ("> 1"), and once the input ended and every step was taken,
// one line says so. Used by the display's thread alone; it reads the windows and gives input (Input.h).

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/console/OutputLine.h"
#include "platform/display/console/WindowView.h"

namespace platform::display::console {

class ScriptPlayer {
public:
    using Clock = std::chrono::steady_clock;

    // Bytes as they were read; each completed line becomes a step.
    void Add(std::string_view bytes);
    // The input ended: a last line without a line feed is a step too.
    void End();

    struct Played {
        std::vector<OutputLine> echo;
        // When to play again if no window changes before; nothing: only a change can let it go on.
        std::optional<Clock::time_point> again;
    };
    // Takes every step that can be taken now, with the active window as the reader was just shown it
    // (nothing: no window is active), which is where keys go.
    Played Play(const std::optional<WindowView>& active, Clock::time_point now);

private:
    void AddLine(std::string_view line);
    // Whether the last key given took effect, or had its time to; `Played::again` says until when otherwise.
    bool Settled(const std::optional<WindowView>& active, Clock::time_point now, Played& played);
    // Whether the step at the front was taken (and removed).
    bool TakeStep(Played& played, const std::optional<WindowView>& active, Clock::time_point now);

    // The last key given, while the player waits for it to take effect: the window it went to, how that
    // window looked, and how long the player waits at most.
    struct Given {
        HWND window;
        std::vector<OutputLine> looks;
        Clock::time_point deadline;
    };

    std::string partial;
    std::deque<std::string> steps;
    bool ended = false;
    bool endEchoed = false;
    bool waitEchoed = false;
    std::optional<Given> given;
};

} // namespace platform::display::console
