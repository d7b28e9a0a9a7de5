#include "VirtualScreen.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

VirtualScreen* running = nullptr;

std::string& TheProblem() {
    static std::string problem = "not started";
    return problem;
}

constexpr int startTimeoutMilliseconds = 20000;

// The display number the server writes once it takes connections (-displayfd), or nothing.
std::string ReadDisplayNumber(int from) {
    std::string number;
    for (;;) {
        pollfd wait{from, POLLIN, 0};
        if (poll(&wait, 1, startTimeoutMilliseconds) <= 0) {
            return {};
        }
        char character = 0;
        const ssize_t count = read(from, &character, 1);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0 || character == '\n') {
            return number;
        }
        number += character;
    }
}

// Qt as the tests need it: X11, unscaled, without the desktop's theme.
void KeepDesktopSettingsAway(const std::string& display) {
    setenv("DISPLAY", (":" + display).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    for (const char* setting :
         {"WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
          "QT_FONT_DPI", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE"}) {
        unsetenv(setting);
    }
}

} // namespace

VirtualScreen::VirtualScreen() {
    std::array<int, 2> pipeEnds{};
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
        TheProblem() = std::string("no pipe: ") + std::strerror(errno);
        return;
    }
    const std::string displayFd = std::to_string(pipeEnds[1]);
    std::vector<const char*> arguments{
        "Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0",    "1280x1024x24",
        "-dpi", "96",         "-nolisten",       "tcp",     nullptr};
    server = fork();
    if (server == 0) {
        // The server must not outlive a test program that crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        fcntl(pipeEnds[1], F_SETFD, 0);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execvp(arguments[0], const_cast<char* const*>(arguments.data()));
        _exit(127);
    }
    close(pipeEnds[1]);
    const std::string number = server > 0 ? ReadDisplayNumber(pipeEnds[0]) : std::string();
    close(pipeEnds[0]);
    if (number.empty()) {
        TheProblem() =
            server > 0 ? "Xvfb did not start (is the xvfb package installed?)" : "no process for Xvfb";
        Stop();
        return;
    }
    KeepDesktopSettingsAway(number);
    TheProblem().clear();
    running = this;
}

VirtualScreen::~VirtualScreen() {
    Stop();
}

void VirtualScreen::Stop() {
    running = nullptr;
    display.reset();
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        server = -1;
    }
}

const std::string& VirtualScreen::Problem() {
    return TheProblem();
}

platform::display::qt::QtDisplay& VirtualScreen::Display() {
    if (!running->display) {
        running->display.emplace();
    }
    return *running->display;
}
