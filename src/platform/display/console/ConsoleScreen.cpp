/*
 * Remembers each window as it was last printed and which one input went to, and picks the
 * formatter's output from that: a whole frame for a window never shown, changes since last time
 * for the same window, or the return form for one shown before.
 */
#include "platform/display/console/ConsoleScreen.h"

#include <algorithm>

namespace platform::display::console {

std::vector<OutputLine> ConsoleScreen::Show(const std::optional<WindowView>& view) {
    if (!view) {
        return {};
    }
    HWND const window = view->window.hwnd;
    // On a switch, the window left is read once more so that its last changes print first; nothing
    // comes of it if it was never shown or can't be read.
    std::vector<OutputLine> lines = window != active ? Leave() : std::vector<OutputLine>();
    const auto known = shown.find(window);
    const std::vector<OutputLine> now = known == shown.end() ? formatter.Frame(*view)
                                        : window != active   ? formatter.Return(known->second, *view)
                                                             : formatter.Changes(known->second, *view);
    lines.insert(lines.end(), now.begin(), now.end());
    active = window;
    shown.insert_or_assign(window, *view);
    return lines;
}

std::vector<OutputLine> ConsoleScreen::Leave() {
    const auto last = shown.find(active);
    auto view = ReadWindowView(active);
    if (last == shown.end() || !view) {
        return {};
    }
    std::vector<OutputLine> lines = formatter.Changes(last->second, *view);
    last->second = std::move(*view);
    return lines;
}

void ConsoleScreen::Keep(const std::vector<HWND>& windows) {
    std::erase_if(
        shown, [&](const auto& entry) { return std::ranges::find(windows, entry.first) == windows.end(); });
}

} // namespace platform::display::console
