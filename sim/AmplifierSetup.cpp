/*
 * Turns a text description of amplifiers into AmplifierSetup values. Entries are separated by
 * commas and fields within an entry by colons, each field trimmed of spaces. The first field names
 * the model, an optional second field gives the firmware version or "blank", and every later field
 * is an option. An option is either name=value or a bare flag, and sets the customization, the
 * timing or a fault. EntryParser handles one entry and throws std::invalid_argument, naming the
 * entry's number, the entry and the field, at the first problem; for example
 * "Vale:blank:timing=realistic:silent" gives blank flash, realistic timing and the silent fault.
 */
#include "sim/AmplifierSetup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <set>
#include <stdexcept>

namespace sim {

namespace {

// The device models a description can name.
constexpr std::array<const Model& (*)(), 2> knownModels{Model::Tarn, Model::Vale};

constexpr std::string_view blankFlash = "blank";

// Only spaces are trimmed; tabs and other white space stay, and will make a field fail to match.
std::string_view Trim(std::string_view text) {
    const auto space = [](char character) { return character == ' '; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// There is always at least one part: "" gives one empty part, and "a::b" gives "a", "" and "b".
// When no separator is left, end is npos and substr takes the rest.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(Trim(text.substr(start, end - start)));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// The whole text must be the number. Empty text, a sign, trailing characters or a value beyond 64
// bits give nothing; "12" in base 10 gives 12.
std::optional<std::uint64_t> Number(std::string_view text, int base) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || last != end) {
        return std::nullopt;
    }
    return value;
}

// Reads one entry; every error names the entry and the field.
class EntryParser {
public:
    // number is the entry's 1-based position and is used only in messages.
    EntryParser(std::size_t number, std::string_view entry, std::span<const FirmwareVersions> firmware)
        : number(number), entry(entry), firmware(firmware) {}

    AmplifierSetup Parse() {
        // Split has already trimmed the entry, so an entry of spaces only counts as empty too.
        if (entry.empty()) {
            Fail("", "empty entry");
        }
        const std::vector<std::string_view> fields = Split(entry, ':');
        AmplifierSetup setup;
        setup.model = &ParseModel(fields[0]);
        // Without a version field, the model's first listed version is installed. A model with no
        // listed versions keeps firmwareVersion as AmplifierSetup starts it.
        const std::vector<std::string>& versions = VersionsOf(*setup.model);
        if (!versions.empty()) {
            setup.firmwareVersion = versions.front();
        }
        std::size_t next = 1;
        // A version is recognised only as the second field; ParseOption rejects one anywhere
        // later.
        if (fields.size() > 1 && IsVersion(fields[1])) {
            setup.firmwareVersion = ParseVersion(*setup.model, versions, fields[1]);
            next = 2;
        }
        for (; next < fields.size(); ++next) {
            ParseOption(fields[next], setup);
        }
        return setup;
    }

private:
    [[noreturn]] void Fail(std::string_view field, std::string_view problem) const {
        // For example: amplifier entry 2 "Tarn:x", field "x": unknown option.
        throw std::invalid_argument("amplifier entry " + std::to_string(number) + " \"" + std::string(entry) +
                                    "\", field \"" + std::string(field) + "\": " + std::string(problem));
    }

    const Model& ParseModel(std::string_view field) const {
        for (const auto model : knownModels) {
            // The match on the model's appName is exact and case-sensitive.
            if (field == model().appName) {
                return model();
            }
        }
        Fail(field, "unknown model (Tarn or Vale)");
    }

    const std::vector<std::string>& VersionsOf(const Model& model) const {
        // The static empty list keeps the returned reference valid when the model has no entry in
        // firmware.
        static const std::vector<std::string> none;
        for (const FirmwareVersions& entry : firmware) {
            if (entry.model == model.appName) {
                return entry.versions;
            }
        }
        return none;
    }

    static bool IsVersion(std::string_view field) {
        // "blank", or anything starting with a digit, counts as a version, so it is checked
        // against the model's versions rather than taken as an option.
        return field == blankFlash || (!field.empty() && std::isdigit(static_cast<unsigned char>(field[0])));
    }

    std::optional<std::string> ParseVersion(const Model& model, const std::vector<std::string>& versions,
                                            std::string_view field) const {
        if (field == blankFlash) {
            return std::nullopt;
        }
        if (std::ranges::find(versions, field) != versions.end()) {
            return std::string(field);
        }
        // The message lists the known versions as "a, b or blank", or just "blank" when there are
        // none.
        std::string known;
        for (const std::string& version : versions) {
            known += version + (&version == &versions.back() ? " or " : ", ");
        }
        Fail(field, "unknown firmware version for " + std::string(model.appName) + " (" + known + "blank)");
    }

    void ParseOption(std::string_view field, AmplifierSetup& setup) {
        const std::size_t equals = field.find('=');
        const std::string_view name = Trim(field.substr(0, equals));
        const std::optional<std::string_view> value =
            equals == std::string_view::npos ? std::nullopt : std::optional(Trim(field.substr(equals + 1)));
        // The whole field is tested, so "blank" or a field starting with a digit fails here,
        // before the duplicate check.
        if (IsVersion(field)) {
            Fail(field, "the firmware version must come right after the model");
        }
        // seen belongs to this entry's parser, so an option may repeat across entries but not
        // within one. Names are compared after trimming.
        if (!seen.insert(std::string(name)).second) {
            Fail(field, "given twice");
        }
        Faults& faults = setup.faults;
        if (name == "custom") {
            // Relies on the version field coming before any option. Blank flash fails here, and so
            // does a model with no listed versions when no version was given.
            if (!setup.firmwareVersion) {
                Fail(field, "blank flash carries no customization");
            }
            setup.customization = static_cast<std::uint16_t>(Count(field, value, 0, 0xFFFF));
        } else if (name == "timing") {
            setup.timing = ParseTiming(field, value);
        } else if (name == "release") {
            faults.release = ParseRelease(field, value);
        } else if (name == "delay") {
            // delay and trickle start from 1, since 0 is already the default and needs no option.
            // The counting faults below also start from 1, matching what SetFaults accepts.
            faults.delayMilliseconds = static_cast<std::uint32_t>(Count(field, value, 1, UINT32_MAX));
        } else if (name == "trickle") {
            faults.trickleMilliseconds = static_cast<std::uint32_t>(Count(field, value, 1, UINT32_MAX));
        } else if (name == "corrupt") {
            faults.corruptByte = Count(field, value, 1, UINT64_MAX);
        } else if (name == "unplug-after-commands") {
            faults.unplugAfterCommands = Count(field, value, 1, UINT64_MAX);
        } else if (name == "unplug-after-bytes") {
            faults.unplugAfterBytes = Count(field, value, 1, UINT64_MAX);
        } else if (name == "cut-power") {
            faults.powerCut = ParsePowerCut(field, value);
        } else if (name == "error-replies") {
            faults.errorReplies = ParseErrorReplies(field, value);
        } else {
            // Any other name is taken as a flag. Flag throws for an unknown name, so the
            // assignment runs only for a known one.
            Flag(field, name, value, faults) = true;
        }
    }

    bool& Flag(std::string_view field, std::string_view name, std::optional<std::string_view> value,
               Faults& faults) const {
        // Pointers to members map each flag name to its bool in Faults; the caller sets the
        // returned reference to true.
        const std::pair<std::string_view, bool Faults::*> flags[] = {
            {"busy", &Faults::busy},      {"bulk-only", &Faults::bulkOnly},    {"silent", &Faults::silent},
            {"echo-v2", &Faults::echoV2}, {"no-r-number", &Faults::noRNumber},
        };
        for (const auto& [flagName, member] : flags) {
            if (name == flagName) {
                if (value) {
                    Fail(field, "takes no value");
                }
                return faults.*member;
            }
        }
        Fail(field, "unknown option");
    }

    std::uint64_t Count(std::string_view field, std::optional<std::string_view> value, std::uint64_t least,
                        std::uint64_t most) const {
        // A missing value fails just like a bad one, and both bounds are inclusive.
        const std::optional<std::uint64_t> number = value ? Number(*value, 10) : std::nullopt;
        if (!number || *number < least || *number > most) {
            Fail(field,
                 "needs a decimal number from " + std::to_string(least) + " to " + std::to_string(most));
        }
        return *number;
    }

    Timing ParseTiming(std::string_view field, std::optional<std::string_view> value) const {
        // An absent value compares unequal to both names, so it fails.
        if (value == "instant") {
            return Timing::Instant;
        }
        if (value == "realistic") {
            return Timing::Realistic;
        }
        Fail(field, "timing is instant or realistic");
    }

    std::uint16_t ParseRelease(std::string_view field, std::optional<std::string_view> value) const {
        // Requires 0x or 0X followed by 1 to 4 hex digits, so the number fits 16 bits and the cast
        // keeps it whole: "0x0115" gives 0x0115, while "0x" or "0x12345" fails.
        const bool prefixed = value && value->size() > 2 && value->size() <= 6 &&
                              (value->starts_with("0x") || value->starts_with("0X"));
        const std::optional<std::uint64_t> number = prefixed ? Number(value->substr(2), 16) : std::nullopt;
        if (!number) {
            Fail(field, "needs a hexadecimal release number such as 0x0115");
        }
        return static_cast<std::uint16_t>(*number);
    }

    PowerCut ParsePowerCut(std::string_view field, std::optional<std::string_view> value) const {
        // The value is split at the first slash: "3/129" gives operation 3 (at least 1) and 129
        // steps (0 or more). The halves are not trimmed, so "3 / 129" fails, as does "3/1/2".
        const std::size_t slash = value ? value->find('/') : std::string_view::npos;
        if (slash == std::string_view::npos) {
            Fail(field, "needs the flash operation and the steps done, as in cut-power=3/129");
        }
        return {Count(field, value->substr(0, slash), 1, UINT64_MAX),
                static_cast<std::uint32_t>(Count(field, value->substr(slash + 1), 0, UINT32_MAX))};
    }

    ErrorReplies ParseErrorReplies(std::string_view field, std::optional<std::string_view> value) const {
        // Without a value, every command is answered "!fault". With one letter, only commands
        // starting with that letter are, and the letter's case is kept.
        if (!value) {
            return {};
        }
        if (value->size() != 1 || !std::isalpha(static_cast<unsigned char>((*value)[0]))) {
            Fail(field, "needs one command letter");
        }
        return {(*value)[0]};
    }

    std::size_t number;
    std::string_view entry;
    std::span<const FirmwareVersions> firmware;
    std::set<std::string> seen;
};

} // namespace

std::vector<AmplifierSetup> ParseAmplifierList(std::string_view text,
                                               std::span<const FirmwareVersions> firmware) {
    std::vector<AmplifierSetup> setups;
    // A text of spaces only yields no amplifiers. Otherwise every comma counts, so "Tarn," fails
    // on an empty entry 2.
    if (Trim(text).empty()) {
        return setups;
    }
    const std::vector<std::string_view> entries = Split(text, ',');
    for (std::size_t index = 0; index < entries.size(); ++index) {
        setups.push_back(EntryParser(index + 1, entries[index], firmware).Parse());
    }
    return setups;
}

} // namespace sim
