#pragma once
// What one installation of the soak is made of: the amplifier, the person at the screen and at most one
// disturbance. Everything is drawn from the run's seed and the installation's number alone, so that any
// installation can be replayed by itself.

#include <cstdint>
#include <string>
#include <string_view>

#include "models/BaseConfig.h"
#include "sim/Amplifier.h"
#include "sim/AmplifierSetup.h"

namespace soak {

enum class Model { Tarn, Vale };
enum class Firmware { Older, Installed, Blank };

std::string_view Name(Model model);
// What the installer knows of the model.
const CUsbController::BaseConfig& Record(Model model);
// The number of customizations the installer offers for the model: at most customizationsAtMost.
unsigned Customizations(Model model);
inline constexpr unsigned customizationsAtMost = 8;

struct AmplifierChoice {
    Model model;
    Firmware firmware;
    // The customization its flash carries; none on blank flash.
    std::uint16_t customization;
};

// The amplifier as the simulated host builds it, with these faults armed from the moment it is plugged in.
sim::AmplifierSetup Setup(const AmplifierChoice& amplifier, const sim::Faults& faults = {});

// How the person answers the dialog that says no amplifier was found: looks at it for a while, presses
// Retry up to `retries` times (answering the box each failed Retry shows), then Cancel.
struct NotFoundAnswer {
    unsigned retries;
    std::uint32_t lookMilliseconds;
};

struct PersonChoice {
    // Ticks "Configure ..." before pressing Install.
    bool ticks;
    // What they pick when the chooser offers the customizations of the model they plugged in: the one
    // they want it to end with. It is the amplifier's own unless they asked to choose or it has none.
    unsigned target;
    // What they pick when it offers another model's (the amplifier was swapped), modulo their number.
    unsigned otherPick;
    bool cancelsChooser;
    NotFoundAnswer notFound;
};

enum class Disturbance {
    None,
    // Unplugged after a number of commands or reply bytes, then plugged back in after a while.
    Replug,
    // Unplugged the same way, and another amplifier plugged in after a while instead.
    Swap,
    CorruptByte,
    ErrorReplies,
    StrayLine,
    Delay,
    Trickle,
    UnplugAfterCommands,
    UnplugAfterBytes,
    PowerCut,
};

std::string_view Name(Disturbance disturbance);

struct DisturbanceChoice {
    Disturbance kind = Disturbance::None;
    // Armed on the amplifier when it is plugged in; the counting ones strike inside the installation.
    sim::Faults faults;
    // Replug and Swap: platform time from the unplug to the replug or to the other amplifier.
    std::uint32_t afterUnplugMilliseconds = 0;
    AmplifierChoice other{};
};

struct Choices {
    std::uint64_t seed;
    std::uint64_t number;
    AmplifierChoice amplifier;
    PersonChoice person;
    DisturbanceChoice disturbance;
};

// Where the undisturbed installation gives a disturbance places to strike.
struct Traffic {
    // Commands the amplifier takes, a lone ";" aside (as sim::Faults counts them).
    std::uint64_t commands = 0;
    std::uint64_t replyBytes = 0;
    // "m" and "c" commands, the operations a power cut can strike.
    std::uint64_t flashOperations = 0;
    // The place of the first "c" among them (from 1); 0 when there is none.
    std::uint64_t firstCommit = 0;
};

// SplitMix64: the same numbers on every platform and standard library, which the distributions of
// <random> do not promise.
class Random {
public:
    Random(std::uint64_t seed, std::uint64_t number);
    std::uint64_t Next();
    // In [0, bound); bound above 0.
    std::uint64_t Below(std::uint64_t bound);
    // In [low, high].
    std::uint64_t Between(std::uint64_t low, std::uint64_t high);
    bool Percent(unsigned percent);

private:
    std::uint64_t state;
};

// The amplifier and the person, which decide the undisturbed traffic; drawn first.
Choices DrawInstallation(Random& random, std::uint64_t seed, std::uint64_t number);
// Then the disturbance, placed inside that traffic.
void DrawDisturbance(Random& random, const Traffic& traffic, Choices& choices);

// The choices in a line or two, for a report.
std::string Describe(const Choices& choices);
std::string Describe(const AmplifierChoice& amplifier);

} // namespace soak
