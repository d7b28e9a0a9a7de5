/*
 * Gathers each call's lines into one byte string and writes it whole, looping over short and
 * interrupted writes. On a terminal a progress line is left open for the next one to overwrite;
 * any other line closes it first, as Finish does at the end. One failed write stops all later
 * output.
 */
#include "platform/display/console/ConsoleOutput.h"

#include <cerrno>
#include <string>

#include <unistd.h>

namespace platform::display::console {

void ConsoleOutput::Write(const std::vector<OutputLine>& lines) {
    std::string bytes;
    for (const OutputLine& line : lines) {
        if (line.progress && terminal) {
            // Back to the start of the open line and clear it, as the new bar may be shorter.
            bytes += progressOpen ? "\r\x1b[K" : "";
            bytes += line.text;
            progressOpen = true;
        } else {
            bytes += progressOpen ? "\n" : "";
            bytes += line.text + "\n";
            progressOpen = false;
        }
    }
    Put(bytes);
}

void ConsoleOutput::Bell() {
    if (terminal) {
        Put("\a");
    }
}

void ConsoleOutput::Finish() {
    if (progressOpen) {
        Put("\n");
        progressOpen = false;
    }
}

void ConsoleOutput::Put(std::string_view bytes) {
    while (!bytes.empty() && !failed) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written == 0 || errno != EINTR) {
            failed = true;
        }
    }
}

} // namespace platform::display::console
