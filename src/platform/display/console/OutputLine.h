#pragma once

#include <string>

namespace platform::display::console {

// One line of the console's output, in UTF-8 and without its line break.
struct OutputLine {
    std::string text;
    // A progress bar's line: on a terminal the next progress line redraws it in place.
    bool progress = false;

    bool operator==(const OutputLine&) const = default;
};

// The line that tells the reader that no more keys will come, while the windows go on being shown.
inline OutputLine InputEnded() {
    return OutputLine{"-- input ended --"};
}

} // namespace platform::display::console
