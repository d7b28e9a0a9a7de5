#pragma once
// One installer session as the program runs it, on virtual time: the program's start on the process's main
// thread until the main dialog closes, while a person at the screen, on a thread of their own, ticks the
// box if they mean to choose, presses Install, answers every dialog and box the installation shows, reads
// the result and closes the installer. Everything the person does goes through the robot.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Choices.h"
#include "platform/window/WinUser.h"

namespace soak {

// What the person saw and did.
struct SessionRecord {
    // They read a result box; its text and MB_ICON value.
    bool answered = false;
    std::wstring resultText;
    UINT resultIcon = 0;
    // The log as it was when the result box came.
    std::wstring log;
    // The customization they picked in the chooser and confirmed with OK.
    std::optional<unsigned> picked;
    bool chooserCancelled = false;
    unsigned notFoundShown = 0;
    // What went wrong on the way: windows left over, waits that ran out.
    std::vector<std::string> problems;
};

// Runs one session with `model` as the amplifier the person plugged in (they answer the chooser by the
// model the log says was found). `disturb`, when given, runs on a thread of its own meanwhile; `over` tells
// it that the installer has closed. The session's threads are joined when this returns.
SessionRecord RunSession(const PersonChoice& person, Model model,
                         const std::function<void(const std::atomic<bool>& over)>& disturb = {});

// Platform time a person waits for the installer before giving up: far above any installation, even one
// whose every reply is late, yet short enough that a hung one ends the soak soon in virtual time.
inline constexpr DWORD patience = 900000;

} // namespace soak
