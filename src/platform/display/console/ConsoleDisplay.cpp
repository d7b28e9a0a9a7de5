#include "platform/display/console/ConsoleDisplay.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/display/console/ConsoleOutput.h"
#include "platform/display/console/ConsoleScreen.h"
#include "platform/display/console/KeyCommand.h"
#include "platform/display/console/ScriptPlayer.h"
#include "platform/display/console/WindowView.h"
#include "platform/window/Display.h"

namespace platform::display::console {

// What the window system holds of the display: it wakes the display's thread. The window system may still
// call it after the display detached it, so it lives as long as either holds it.
class ChangeSignal : public window::Display {
public:
    ChangeSignal() : descriptor(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        if (descriptor < 0) {
            throw std::system_error(errno, std::generic_category(), "eventfd for the console display");
        }
    }
    ChangeSignal(const ChangeSignal&) = delete;
    ChangeSignal& operator=(const ChangeSignal&) = delete;
    ~ChangeSignal() override { close(descriptor); }

    void WindowChanged(HWND, window::WindowChange) override { Wake(); }

    void Stop() {
        stopping = true;
        Wake();
    }
    bool Stopping() const { return stopping; }
    int Descriptor() const { return descriptor; }
    // After a wake-up: the next one needs a new change.
    void Clear() {
        std::uint64_t count = 0;
        if (read(descriptor, &count, sizeof count) < 0) {
            return; // Nothing to clear: another wake-up was taken already.
        }
    }

private:
    void Wake() {
        const std::uint64_t one = 1;
        if (write(descriptor, &one, sizeof one) < 0) {
            return; // The counter is full, which wakes the thread as well.
        }
    }

    const int descriptor;
    std::atomic<bool> stopping{false};
};

namespace {

using Clock = ScriptPlayer::Clock;

// A reader that went away must fail the display's writes, not end the program.
void BlockBrokenPipeSignal() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

int MillisecondsUntil(const std::optional<Clock::time_point>& when) {
    if (!when) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*when - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// The display's thread at work: what it has shown and writes to, and the keys or script it takes.
class DisplayLoop {
public:
    DisplayLoop(int input, int output, bool keysFromTerminal, ChangeSignal& signal)
        : input(input), signal(signal), out(output, isatty(output) != 0), screen(out.Terminal()) {
        if (!keysFromTerminal) {
            script.emplace();
        }
    }

    void Run() {
        while (!signal.Stopping() && !out.Failed()) {
            const std::optional<Clock::time_point> again = Refresh();
            std::array<pollfd, 2> waits{{{signal.Descriptor(), POLLIN, 0}, {input, POLLIN, 0}}};
            if (poll(waits.data(), reading ? 2 : 1, MillisecondsUntil(again)) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if (waits[0].revents != 0) {
                signal.Clear();
            }
            if (reading && waits[1].revents != 0) {
                ReadInput();
            }
        }
        out.Finish();
    }

private:
    // Shows what changed and plays the script as far as it goes; returns when to look again even if
    // nothing changes.
    std::optional<Clock::time_point> Refresh() {
        screen.Keep(window::TopLevelWindows());
        const std::optional<WindowView> active = ReadActiveWindow();
        out.Write(screen.Show(active));
        if (!script) {
            return std::nullopt;
        }
        ScriptPlayer::Played played = script->Play(active, Clock::now());
        out.Write(played.echo);
        return played.again;
    }

    void ReadInput() {
        std::array<char, 512> bytes{};
        const ssize_t count = read(input, bytes.data(), bytes.size());
        if (count > 0) {
            const std::string_view read(bytes.data(), static_cast<std::size_t>(count));
            if (script) {
                script->Add(read);
            } else {
                GiveKeys(read);
            }
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            reading = false;
            if (script) {
                script->End();
            } else {
                out.Write({InputEnded()});
            }
        }
    }

    void GiveKeys(std::string_view bytes) {
        for (const auto& key : TerminalKeys(bytes)) {
            const auto active = ReadActiveWindow();
            const auto given = key && active ? InputFor(*key, *active) : std::nullopt;
            if (given && Give(*given)) {
                out.Write({OutputLine{"> " + KeyName(*key)}});
            } else {
                out.Bell();
            }
        }
    }

    const int input;
    ChangeSignal& signal;
    ConsoleOutput out;
    ConsoleScreen screen;
    std::optional<ScriptPlayer> script;
    bool reading = true;
};

} // namespace

ConsoleDisplay::ConsoleDisplay(int input, int output)
    : input(input), output(output), signal(std::make_shared<ChangeSignal>()), terminal(input) {
    window::AttachDisplay(signal);
    try {
        thread = std::thread([this] { Run(); });
    } catch (...) {
        window::DetachDisplay();
        throw;
    }
}

ConsoleDisplay::~ConsoleDisplay() {
    window::DetachDisplay();
    signal->Stop();
    thread.join();
}

void ConsoleDisplay::Run() {
    BlockBrokenPipeSignal();
    DisplayLoop(input, output, terminal.Raw(), *signal).Run();
}

} // namespace platform::display::console
