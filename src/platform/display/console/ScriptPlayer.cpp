/*
 * Splits piped bytes into trimmed, non-blank steps and takes them each time the display calls
 * Play. A key step goes only when InputFor finds its target and Give accepts it; further steps
 * then hold until that window is inactive, looks different, or a second has passed. A text step
 * waits until some window shows the text.
 */
#include "platform/display/console/ScriptPlayer.h"

#include "platform/display/console/KeyCommand.h"
#include "platform/display/console/ViewFormatter.h"

namespace platform::display::console {
namespace {

constexpr auto settleTime = std::chrono::seconds(1);

std::string_view Trimmed(std::string_view line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    // Only spaces, tabs and CR are trimmed; a line of nothing else comes out empty and is skipped.
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// How a window looks to the reader, to tell that a key took effect.
std::vector<OutputLine> Looks(const WindowView& view) {
    // A whole frame, so a change in any block, a bar's percent included, counts as an effect.
    return ViewFormatter(false).Frame(view);
}

} // namespace

void ScriptPlayer::Add(std::string_view bytes) {
    for (std::size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n')) {
        partial.append(bytes.substr(0, end));
        AddLine(partial);
        partial.clear();
        bytes.remove_prefix(end + 1);
    }
    partial.append(bytes);
}

void ScriptPlayer::End() {
    AddLine(partial);
    partial.clear();
    ended = true;
}

void ScriptPlayer::AddLine(std::string_view line) {
    const std::string_view step = Trimmed(line);
    if (!step.empty()) {
        steps.emplace_back(step);
    }
}

ScriptPlayer::Played ScriptPlayer::Play(const std::optional<WindowView>& active, Clock::time_point now) {
    Played played;
    while (Settled(active, now, played) && !steps.empty()) {
        if (!TakeStep(played, active, now)) {
            return played;
        }
    }
    // While a key still waits for its effect, the end of input is not announced yet.
    if (given) {
        return played;
    }
    if (ended && !endEchoed) {
        played.echo.push_back(InputEnded());
        endEchoed = true;
    }
    return played;
}

bool ScriptPlayer::Settled(const std::optional<WindowView>& active, Clock::time_point now, Played& played) {
    if (given && now < given->deadline && active && active->window.hwnd == given->window &&
        Looks(*active) == given->looks) {
        // Ends the loop in Play; the caller plays again at the deadline unless a window change
        // comes first.
        played.again = given->deadline;
        return false;
    }
    given.reset();
    return true;
}

bool ScriptPlayer::TakeStep(Played& played, const std::optional<WindowView>& active, Clock::time_point now) {
    const std::string& step = steps.front();
    if (const auto key = ScriptWord(step)) {
        const auto input = active ? InputFor(*key, *active) : std::nullopt;
        if (!input || !Give(*input)) {
            return false;
        }
        played.echo.push_back(OutputLine{"> " + step});
        given = Given{active->window.hwnd, Looks(*active), now + settleTime};
    } else {
        // Echoed once, though the step is retried on every Play until the text shows.
        if (!waitEchoed) {
            played.echo.push_back(OutputLine{"> wait for \"" + step + "\""});
            waitEchoed = true;
        }
        if (!AnyWindowShows(step)) {
            return false;
        }
        waitEchoed = false;
    }
    steps.pop_front();
    return true;
}

} // namespace platform::display::console
