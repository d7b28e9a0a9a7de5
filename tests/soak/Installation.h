#pragma once
// One installation of the soak, with its checks: the amplifier and person drawn for it, the session with
// its disturbance, what the amplifier's flash and the installer's result say about it, and, when it did
// not end with that amplifier installed, the next installation on it, undisturbed, which must recover it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Choices.h"

namespace soak {

// What the soak tells at its end, counted without a heap block of its own so that counting leaves the
// memory check alone.
struct Tally {
    static constexpr std::size_t kinds = 11;
    std::array<std::uint64_t, kinds> installations{};
    std::array<std::uint64_t, kinds> succeeded{};
    std::array<std::uint64_t, kinds> recovered{};
    // Counting faults still armed when the disturbed session ended: the undisturbed installation promised
    // their place, so each one means the traffic went another way before it (thread timing).
    std::array<std::uint64_t, kinds> unstruck{};
    std::uint64_t sessions = 0;
    std::uint64_t notFoundDialogs = 0;
    std::uint64_t choosers = 0;

    // The reasons failed sessions gave (disturbed, undisturbed and recovering ones), by the lines the
    // installer fails with.
    static constexpr std::size_t reasons = 9;
    std::array<std::uint64_t, reasons> failures{};
    static const std::array<const wchar_t*, reasons> reasonTexts;
};

struct InstallationResult {
    Choices choices{};
    // Empty when every check held.
    std::vector<std::string> problems;
    // With problems: the log and the tails of the amplifiers' traces.
    std::string evidence;
    // How the disturbed session ended, and whether a recovery followed.
    std::string outcome;
};

// Installation `number` of the soak run `seed`.
InstallationResult RunInstallation(std::uint64_t seed, std::uint64_t number, Tally& tally);
// An installation whose choices are given: the warm-up.
InstallationResult RunInstallation(const Choices& choices, Tally& tally);

} // namespace soak
