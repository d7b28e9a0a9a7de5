/*
 * Draws the random choices of one soak-test installation: which amplifier is plugged in, what the
 * person does in the dialogs, and one disturbance expressed as sim::Faults. Random is a seeded
 * generator whose stream is set by both the seed and the installation number, so the same pair
 * repeats an installation exactly. DrawInstallation fills the amplifier and person first;
 * DrawDisturbance then needs the Traffic counts of commands, reply bytes and flash operations so
 * that every place it draws falls inside the installation. Setup turns an amplifier choice plus
 * faults into a sim::AmplifierSetup, and the Describe functions render the choices as readable
 * text.
 */
#include "Choices.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "models/Config_Tarn.h"
#include "models/Config_Vale.h"
#include "resources/firmware/FirmwareImages.h"
#include "sim/Model.h"

namespace soak {
namespace {

// Lines a firmware that prints on its own could send: a number that would pass for an "R" answer, an empty
// line that would pass for an acknowledgement, a refusal, a boot name.
constexpr std::array<std::string_view, 5> strayLines{"5\n", "\n", "0\n", "!stray\n", "Tarn_boot\n"};

// The first letters of the commands an installation sends; 0 stands for every command.
constexpr std::array<char, 14> errorLetters{0,   'V', 'b', 'R', 'H', 'S', 'A',
                                            'M', 'u', 'D', 'm', 'c', 'B', 't'};

// How often each disturbance is drawn, against the others: power cuts and unplugs most, as they are what
// an update must survive without bricking the amplifier.
constexpr std::array<std::pair<Disturbance, unsigned>, 11> weights{{
    {Disturbance::None, 2},
    {Disturbance::Replug, 3},
    {Disturbance::Swap, 3},
    {Disturbance::CorruptByte, 3},
    {Disturbance::ErrorReplies, 2},
    {Disturbance::StrayLine, 3},
    {Disturbance::Delay, 1},
    {Disturbance::Trickle, 1},
    {Disturbance::UnplugAfterCommands, 3},
    {Disturbance::UnplugAfterBytes, 2},
    {Disturbance::PowerCut, 5},
}};

const sim::Model& SimModel(Model model) {
    return model == Model::Tarn ? sim::Model::Tarn() : sim::Model::Vale();
}

// Returns the first release of the model whose installed flag matches, so true gives the installed
// version and false the older one; a model with no such release throws logic_error.
std::string_view Version(Model model, bool installed) {
    for (const resources::FirmwareRelease& release : resources::FirmwareReleases()) {
        if (release.model == Name(model) && release.installed == installed) {
            return release.version;
        }
    }
    throw std::logic_error("the product carries no such release of " + std::string(Name(model)));
}

AmplifierChoice DrawAmplifier(Random& random) {
    AmplifierChoice amplifier{};
    amplifier.model = random.Percent(50) ? Model::Tarn : Model::Vale;
    const std::uint64_t firmware = random.Below(10);
    // Of the ten values, 0 to 4 give Older (half the amplifiers), 5 to 7 give Installed (three in
    // ten) and 8 and 9 give Blank (two in ten).
    amplifier.firmware = firmware < 5   ? Firmware::Older
                         : firmware < 8 ? Firmware::Installed
                                        : Firmware::Blank;
    // A blank amplifier carries no customization, so its field keeps the zero from value
    // initialization.
    if (amplifier.firmware != Firmware::Blank) {
        amplifier.customization = static_cast<std::uint16_t>(random.Below(Customizations(amplifier.model)));
    }
    return amplifier;
}

// Weighted pick: the weights add up to 28, and the draw walks the list, subtracting each weight
// until it falls below one. A draw of 5, for example, skips None (5 ≥ 2, leaving 3) and Replug (3
// ≥ 3, leaving 0), then returns Swap. Since the draw is below the total, the loop always returns
// before the last line.
Disturbance DrawKind(Random& random) {
    unsigned total = 0;
    for (const auto& [kind, weight] : weights) {
        total += weight;
    }
    std::uint64_t draw = random.Below(total);
    for (const auto& [kind, weight] : weights) {
        if (draw < weight) {
            return kind;
        }
        draw -= weight;
    }
    return Disturbance::None;
}

// The moments of a flash operation of `steps` steps where a cut tells most: before anything changed, with
// the page erased, halfway, one word short, and complete but unanswered; else any step.
std::uint32_t DrawSteps(Random& random, std::uint32_t steps) {
    // For a page write of 33 steps the moments are 0, 1, 17, 32 and 33; for a commit of 3 steps
    // they are 0, 1, 2, 2 and 3, so the halfway and one-short moments coincide.
    const std::array<std::uint32_t, 5> moments{0, 1, 1 + (steps - 1) / 2, steps - 1, steps};
    if (random.Percent(50)) {
        return moments[random.Below(moments.size())];
    }
    // Between includes both ends, so steps itself, the complete but unanswered case, can also be
    // drawn here.
    return static_cast<std::uint32_t>(random.Between(0, steps));
}

// The commands and reply bytes of finding and identifying the amplifier ("V2", "V0", and the first of
// what follows): an unplug there brings the dialog that says it was not found, whose Retry a replug or a
// swap can answer. A place drawn from the whole installation would fall there once in hundreds.
constexpr std::uint64_t searchCommands = 3;
constexpr std::uint64_t searchReplyBytes = 12;

// Places count from 1; a quarter of the draws stay within the search phase, e.g. with 500 commands
// a place from 1 to 3 instead of 1 to 500.
std::uint64_t UnplugPlace(Random& random, std::uint64_t places, std::uint64_t searchPlaces) {
    return random.Between(1, random.Percent(25) ? std::min(places, searchPlaces) : places);
}

// Joins one phrase per set fault with ", " in a fixed order, and returns "no fault" when none is
// set.
std::string Describe(const sim::Faults& faults) {
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (faults.corruptByte) {
        add("reply byte " + std::to_string(*faults.corruptByte) + " corrupted");
    }
    if (faults.errorReplies) {
        const std::optional<char> letter = faults.errorReplies->letter;
        add(letter ? std::string("\"!\" replies to the commands starting with ") + *letter
                   : std::string("\"!\" replies to every command"));
    }
    if (faults.strayBytes) {
        std::string line;
        for (const char c : faults.strayBytes->bytes) {
            // Newlines are written as the two characters \n so that the whole description stays on
            // one line.
            line += c == '\n' ? std::string("\\n") : std::string(1, c);
        }
        add("stray line \"" + line + "\" after command " + std::to_string(faults.strayBytes->afterCommands));
    }
    if (faults.delayMilliseconds != 0) {
        add("every reply " + std::to_string(faults.delayMilliseconds) + " ms late");
    }
    if (faults.trickleMilliseconds != 0) {
        add("reply bytes " + std::to_string(faults.trickleMilliseconds) + " ms apart");
    }
    if (faults.unplugAfterCommands) {
        add("unplugged after command " + std::to_string(*faults.unplugAfterCommands));
    }
    if (faults.unplugAfterBytes) {
        add("unplugged after reply byte " + std::to_string(*faults.unplugAfterBytes));
    }
    if (faults.powerCut) {
        add("power cut in flash operation " + std::to_string(faults.powerCut->operation) + " after " +
            std::to_string(faults.powerCut->steps) + " steps");
    }
    return text.empty() ? "no fault" : text;
}

std::string_view Name(Firmware firmware) {
    switch (firmware) {
    case Firmware::Older:
        return "older";
    case Firmware::Installed:
        return "installed";
    case Firmware::Blank:
        return "blank";
    }
    // Only reached for a value outside the enumerators.
    return "";
}

} // namespace

std::string_view Name(Model model) {
    return model == Model::Tarn ? "Tarn" : "Vale";
}

// Any model other than Tarn gets the Vale record.
const CUsbController::BaseConfig& Record(Model model) {
    if (model == Model::Tarn) {
        return CUsbController::Config_Tarn::instance;
    }
    return CUsbController::Config_Vale::instance;
}

unsigned Customizations(Model model) {
    return Record(model).NumberOfCustomizations();
}

std::string_view Name(Disturbance disturbance) {
    switch (disturbance) {
    case Disturbance::None:
        return "none";
    case Disturbance::Replug:
        return "replug";
    case Disturbance::Swap:
        return "swap";
    case Disturbance::CorruptByte:
        return "corrupt-byte";
    case Disturbance::ErrorReplies:
        return "error-replies";
    case Disturbance::StrayLine:
        return "stray-line";
    case Disturbance::Delay:
        return "delay";
    case Disturbance::Trickle:
        return "trickle";
    case Disturbance::UnplugAfterCommands:
        return "unplug-after-commands";
    case Disturbance::UnplugAfterBytes:
        return "unplug-after-bytes";
    case Disturbance::PowerCut:
        return "power-cut";
    }
    return "";
}

// A blank amplifier leaves firmwareVersion and customization as the setup has them by default;
// otherwise Installed selects the installed release and Older the other one.
sim::AmplifierSetup Setup(const AmplifierChoice& amplifier, const sim::Faults& faults) {
    sim::AmplifierSetup setup;
    setup.model = &SimModel(amplifier.model);
    if (amplifier.firmware != Firmware::Blank) {
        setup.firmwareVersion =
            std::string(Version(amplifier.model, amplifier.firmware == Firmware::Installed));
        setup.customization = amplifier.customization;
    }
    setup.faults = faults;
    return setup;
}

// The seed alone starts the state, one Next yields a mixed value, and the installation number,
// multiplied by a constant, is XORed into it as the new state; one more output is then discarded
// before the first draw.
Random::Random(std::uint64_t seed, std::uint64_t number) : state(seed) {
    // Each installation its own stream: the number is mixed in, not counted along one stream.
    state = Next() ^ number * 0xD1B54A32D192ED03u;
    Next();
}

// Adds a fixed odd increment to the state, then scrambles a copy of it with three xor-shifts and
// two multiplications, all modulo 2^64.
std::uint64_t Random::Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// bound must be nonzero; the result lies in 0 to bound - 1.
std::uint64_t Random::Below(std::uint64_t bound) {
    return Next() % bound;
}

std::uint64_t Random::Between(std::uint64_t low, std::uint64_t high) {
    // Both ends are included, e.g. Between(1, 3) is 1 + Below(3), one of 1, 2 or 3; high must not
    // be below low.
    return low + Below(high - low + 1);
}

// True for 0 to percent - 1 out of 100 equally likely values, so Percent(30) holds 30 times in
// 100.
bool Random::Percent(unsigned percent) {
    return Below(100) < percent;
}

// Every draw takes the next values of the stream, so changing the order or number of draws here
// changes every later choice for the same seed and number.
Choices DrawInstallation(Random& random, std::uint64_t seed, std::uint64_t number) {
    Choices choices{};
    choices.seed = seed;
    choices.number = number;
    choices.amplifier = DrawAmplifier(random);
    PersonChoice& person = choices.person;
    person.ticks = random.Percent(30);
    const unsigned count = Customizations(choices.amplifier.model);
    // The person is asked to pick a customization only when ticking the box or when the flash is
    // blank; otherwise the target is the customization the amplifier already carries.
    const bool chooses = person.ticks || choices.amplifier.firmware == Firmware::Blank;
    person.target = chooses ? static_cast<unsigned>(random.Below(count)) : choices.amplifier.customization;
    person.otherPick = static_cast<unsigned>(random.Below(customizationsAtMost));
    // Cancelling can only happen when the chooser appears, and then in 5 of 100 installations.
    person.cancelsChooser = chooses && random.Percent(5);
    // Zero to two Retry presses, each after 0 to 2999 ms.
    person.notFound = {static_cast<unsigned>(random.Below(3)),
                       static_cast<std::uint32_t>(random.Below(3000))};
    return choices;
}

// Draws after DrawInstallation on the same stream and fills choices.disturbance; every place it
// picks (command, reply byte, flash operation) counts from 1 and stays within the counts in
// traffic.
void DrawDisturbance(Random& random, const Traffic& traffic, Choices& choices) {
    DisturbanceChoice& disturbance = choices.disturbance;
    disturbance.kind = DrawKind(random);
    sim::Faults& faults = disturbance.faults;
    switch (disturbance.kind) {
    case Disturbance::None:
        break;
    case Disturbance::Replug:
    case Disturbance::Swap:
        // Half the unplugs come after a command, half after a reply byte.
        if (random.Percent(50)) {
            faults.unplugAfterCommands = UnplugPlace(random, traffic.commands, searchCommands);
        } else {
            faults.unplugAfterBytes = UnplugPlace(random, traffic.replyBytes, searchReplyBytes);
        }
        disturbance.afterUnplugMilliseconds = static_cast<std::uint32_t>(random.Below(1500));
        if (disturbance.kind == Disturbance::Swap) {
            // The second amplifier is drawn like the first, so it may be the other model, other
            // firmware or blank.
            disturbance.other = DrawAmplifier(random);
        }
        break;
    case Disturbance::CorruptByte:
        faults.corruptByte = random.Between(1, traffic.replyBytes);
        break;
    case Disturbance::ErrorReplies:
        // One letter in fourteen is 0, which sets error replies for every command instead of for
        // one letter.
        if (const char letter = errorLetters[random.Below(errorLetters.size())]; letter != 0) {
            faults.errorReplies = sim::ErrorReplies{letter};
        } else {
            faults.errorReplies = sim::ErrorReplies{};
        }
        break;
    case Disturbance::StrayLine:
        // The stray line follows a command drawn from 1 to the command count, and its text is one
        // of strayLines.
        faults.strayBytes = sim::StrayBytes{random.Between(1, traffic.commands),
                                            std::string(strayLines[random.Below(strayLines.size())])};
        break;
    case Disturbance::Delay:
        // Late but in time, or later than the installer waits for a reply (five seconds). Not just under
        // that: an installation of a thousand replies would then take over an hour.
        faults.delayMilliseconds = static_cast<std::uint32_t>(
            random.Percent(50) ? random.Between(1, 50) : random.Between(5001, 8000));
        break;
    case Disturbance::Trickle:
        faults.trickleMilliseconds = static_cast<std::uint32_t>(random.Between(1, 12));
        break;
    case Disturbance::UnplugAfterCommands:
        faults.unplugAfterCommands = UnplugPlace(random, traffic.commands, searchCommands);
        break;
    case Disturbance::UnplugAfterBytes:
        faults.unplugAfterBytes = UnplugPlace(random, traffic.replyBytes, searchReplyBytes);
        break;
    case Disturbance::PowerCut:
        if (traffic.flashOperations == 0) {
            // A reinstall that finds every page as it must be writes nothing: no flash operation to cut.
            disturbance.kind = Disturbance::None;
            break;
        }
        {
            const std::uint64_t operation = random.Between(1, traffic.flashOperations);
            // A page write erases, then programs word by word; a commit rewrites its two-word record.
            const std::uint32_t steps =
                operation == traffic.firstCommit ? 3 : SimModel(choices.amplifier.model).wordsPerPage + 1;
            // The cut step lies from 0 to steps, e.g. 0 to 3 for a commit.
            faults.powerCut = sim::PowerCut{operation, DrawSteps(random, steps)};
        }
        break;
    }
}

// E.g. "Tarn with blank flash", or the model, the release version, "(older)" or "(installed)", and
// the customization number.
std::string Describe(const AmplifierChoice& amplifier) {
    std::string text = std::string(Name(amplifier.model)) + " ";
    if (amplifier.firmware == Firmware::Blank) {
        return text + "with blank flash";
    }
    return text + std::string(Version(amplifier.model, amplifier.firmware == Firmware::Installed)) + " (" +
           std::string(Name(amplifier.firmware)) + ") carrying customization " +
           std::to_string(amplifier.customization);
}

// Builds three lines (amplifier, person, disturbance); the faults are appended only when a
// disturbance was drawn, and only a replug or a swap adds what happens after the unplug.
std::string Describe(const Choices& choices) {
    const PersonChoice& person = choices.person;
    std::string text = "amplifier: " + Describe(choices.amplifier) + "\nperson: ";
    text += person.ticks ? "ticks \"Configure ...\"" : "leaves \"Configure ...\" unticked";
    text += person.cancelsChooser ? ", cancels the chooser"
                                  : ", picks customization " + std::to_string(person.target) + " if asked (" +
                                        std::to_string(person.otherPick) + " for another model)";
    text += ", presses Retry up to " + std::to_string(person.notFound.retries) + " times after " +
            std::to_string(person.notFound.lookMilliseconds) + " ms if not found";
    const DisturbanceChoice& disturbance = choices.disturbance;
    text += "\ndisturbance: " + std::string(Name(disturbance.kind));
    if (disturbance.kind != Disturbance::None) {
        text += ": " + Describe(disturbance.faults);
    }
    if (disturbance.kind == Disturbance::Replug) {
        text += ", plugged back in " + std::to_string(disturbance.afterUnplugMilliseconds) + " ms later";
    } else if (disturbance.kind == Disturbance::Swap) {
        text += ", then " + Describe(disturbance.other) + " plugged in " +
                std::to_string(disturbance.afterUnplugMilliseconds) + " ms later";
    }
    return text;
}

} // namespace soak
