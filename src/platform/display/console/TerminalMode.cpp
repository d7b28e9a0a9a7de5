/*
 * Saves the terminal's mode where its SIGINT and SIGTERM handlers can read it, installs them, then
 * turns off line editing and echo; the destructor undoes both.
 */
#include "platform/display/console/TerminalMode.h"

#include <csignal>

#include <termios.h>
#include <unistd.h>

namespace platform::display::console {
namespace {

// What the signal handlers need, kept where a handler may read it.
struct Saved {
    int descriptor = -1;
    termios mode{};
    struct sigaction interrupt {};
    struct sigaction terminate {};
};

Saved saved;

extern "C" void RestoreAndResignal(int signal) {
    tcsetattr(saved.descriptor, TCSANOW, &saved.mode);
    // Puts the earlier handler back and raises the signal again, so it ends the program or not as
    // before.
    sigaction(signal, signal == SIGINT ? &saved.interrupt : &saved.terminate, nullptr);
    raise(signal);
}

} // namespace

TerminalMode::TerminalMode(int descriptor) {
    termios mode{};
    if (isatty(descriptor) == 0 || tcgetattr(descriptor, &mode) != 0) {
        return;
    }
    saved.descriptor = descriptor;
    saved.mode = mode;
    struct sigaction restore {};
    restore.sa_handler = RestoreAndResignal;
    sigemptyset(&restore.sa_mask);
    sigaction(SIGINT, &restore, &saved.interrupt);
    sigaction(SIGTERM, &restore, &saved.terminate);

    // Only ICANON and ECHO are cleared, so signal keys keep working; VMIN 1 and VTIME 0 make each
    // read wait for at least one byte, without timeout.
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    raw = tcsetattr(descriptor, TCSANOW, &mode) == 0;
    if (!raw) {
        sigaction(SIGINT, &saved.interrupt, nullptr);
        sigaction(SIGTERM, &saved.terminate, nullptr);
    }
}

TerminalMode::~TerminalMode() {
    if (raw) {
        tcsetattr(saved.descriptor, TCSANOW, &saved.mode);
        sigaction(SIGINT, &saved.interrupt, nullptr);
        sigaction(SIGTERM, &saved.terminate, nullptr);
    }
}

} // namespace platform::display::console
