// A description of simulated amplifiers (what AMP_SIM carries), as the fuzzer writes it, read with the
// firmware versions the simulated host offers. The reader either refuses it with std::invalid_argument or
// returns setups that keep the rules of sim/AmplifierSetup.h: one per entry, the model the entry names, a
// version of that model (or erased flash only where the entry says "blank" or the model has none), a
// customization only with firmware, every option at most once and shown in its setup, counts of at least
// 1. As those rules say, spaces around the separators and the order of the options change nothing, and the
// simulated host reads the same description the same way.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Oracle.h"
#include "platform/usb/sim/SimUsbHost.h"
#include "resources/firmware/FirmwareImages.h"
#include "sim/AmplifierSetup.h"

namespace {

using sim::AmplifierSetup;
using sim::Faults;

// What the simulated host lets a device carry: every release the product carries, per model the older
// ones first, so that an entry without a version carries an older release.
std::vector<sim::FirmwareVersions> firmware;

void ReadFirmwareTable() {
    for (const bool installed : {false, true}) {
        for (const resources::FirmwareRelease& release : resources::FirmwareReleases()) {
            if (release.installed != installed) {
                continue;
            }
            auto entry = std::ranges::find(firmware, release.model, &sim::FirmwareVersions::model);
            if (entry == firmware.end()) {
                entry = firmware.insert(entry, sim::FirmwareVersions{std::string(release.model), {}});
            }
            entry->versions.emplace_back(release.version);
        }
    }
}

const std::vector<std::string>& VersionsOf(std::string_view model) {
    static const std::vector<std::string> none;
    const auto entry = std::ranges::find(firmware, model, &sim::FirmwareVersions::model);
    return entry == firmware.end() ? none : entry->versions;
}

// The reader's answer: the setups, or the message of its refusal.
using Outcome = std::variant<std::vector<AmplifierSetup>, std::string>;

Outcome Read(std::string_view text) {
    try {
        return sim::ParseAmplifierList(text, firmware);
    } catch (const std::invalid_argument& refusal) {
        if (std::string_view(refusal.what()).empty()) {
            fuzz::Fault("a refusal of " + fuzz::Printable(text) + " says nothing");
        }
        return std::string(refusal.what());
    } catch (const std::exception& other) {
        fuzz::Fault("reading " + fuzz::Printable(text) +
                    " threw something other than invalid_argument: " + other.what());
    }
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(Trim(text.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// One entry of a description: the model, the version field if the entry has one, and the options.
struct Entry {
    std::string_view model;
    std::optional<std::string_view> version;
    std::vector<std::string_view> options;
};

std::vector<Entry> Entries(std::string_view text) {
    std::vector<Entry> entries;
    for (const std::string_view entryText : Split(text, ',')) {
        const std::vector<std::string_view> fields = Split(entryText, ':');
        Entry entry{fields[0], std::nullopt, {}};
        std::size_t next = 1;
        const bool versionField =
            fields.size() > 1 &&
            (fields[1] == "blank" ||
             (!fields[1].empty() && std::isdigit(static_cast<unsigned char>(fields[1][0]))));
        if (versionField) {
            entry.version = fields[1];
            next = 2;
        }
        entry.options.assign(fields.begin() + static_cast<std::ptrdiff_t>(next), fields.end());
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Whether the option shows in the setup: set to something its absence would not give. Options whose value
// may be their default (custom=0, timing=instant) are not looked at.
bool Shows(std::string_view name, const AmplifierSetup& setup) {
    static const std::array<std::pair<std::string_view, bool (*)(const AmplifierSetup&)>, 14> shown{{
        {"busy", [](const AmplifierSetup& s) { return s.faults.busy; }},
        {"bulk-only", [](const AmplifierSetup& s) { return s.faults.bulkOnly; }},
        {"release", [](const AmplifierSetup& s) { return s.faults.release.has_value(); }},
        {"silent", [](const AmplifierSetup& s) { return s.faults.silent; }},
        {"echo-v2", [](const AmplifierSetup& s) { return s.faults.echoV2; }},
        {"delay", [](const AmplifierSetup& s) { return s.faults.delayMilliseconds != 0; }},
        {"trickle", [](const AmplifierSetup& s) { return s.faults.trickleMilliseconds != 0; }},
        {"corrupt", [](const AmplifierSetup& s) { return s.faults.corruptByte.has_value(); }},
        {"error-replies", [](const AmplifierSetup& s) { return s.faults.errorReplies.has_value(); }},
        {"no-r-number", [](const AmplifierSetup& s) { return s.faults.noRNumber; }},
        {"unplug-after-commands",
         [](const AmplifierSetup& s) { return s.faults.unplugAfterCommands.has_value(); }},
        {"unplug-after-bytes", [](const AmplifierSetup& s) { return s.faults.unplugAfterBytes.has_value(); }},
        {"cut-power", [](const AmplifierSetup& s) { return s.faults.powerCut.has_value(); }},
        {"timing", [](const AmplifierSetup& s) { return s.timing != sim::Timing::Instant; }},
    }};
    for (const auto& [option, isShown] : shown) {
        if (name == option) {
            return isShown(setup);
        }
    }
    return false;
}

void CheckSetups(std::string_view text, const std::vector<AmplifierSetup>& setups) {
    const auto fault = [&](std::size_t index, const std::string& what) {
        fuzz::Fault("entry " + std::to_string(index + 1) + " of " + fuzz::Printable(text) + ": " + what);
    };
    if (Trim(text).empty()) {
        if (!setups.empty()) {
            fuzz::Fault("a blank description " + fuzz::Printable(text) + " describes amplifiers");
        }
        return;
    }
    const std::vector<Entry> entries = Entries(text);
    if (setups.size() != entries.size()) {
        fuzz::Fault(fuzz::Printable(text) + " has " + std::to_string(entries.size()) + " entries but gave " +
                    std::to_string(setups.size()) + " setups");
    }
    static const std::set<std::string_view> known = {
        "custom",
        "timing",
        "busy",
        "bulk-only",
        "release",
        "silent",
        "echo-v2",
        "delay",
        "trickle",
        "corrupt",
        "error-replies",
        "no-r-number",
        "unplug-after-commands",
        "unplug-after-bytes",
        "cut-power",
    };
    for (std::size_t index = 0; index < setups.size(); ++index) {
        const AmplifierSetup& setup = setups[index];
        const Entry& entry = entries[index];
        if (setup.model != &sim::Model::Tarn() && setup.model != &sim::Model::Vale()) {
            fault(index, "the setup has no known model");
        }
        if (setup.model->appName != entry.model) {
            fault(index, "the setup's model is " + std::string(setup.model->appName));
        }
        const std::vector<std::string>& versions = VersionsOf(setup.model->appName);
        std::optional<std::string> expected;
        if (entry.version) {
            if (*entry.version != "blank") {
                expected = std::string(*entry.version);
            }
        } else if (!versions.empty()) {
            expected = versions.front();
        }
        if (setup.firmwareVersion != expected) {
            fault(index, "the setup carries firmware " + setup.firmwareVersion.value_or("blank") +
                             " in place of " + expected.value_or("blank"));
        }
        if (setup.firmwareVersion && std::ranges::find(versions, *setup.firmwareVersion) == versions.end()) {
            fault(index, "firmware " + *setup.firmwareVersion + " is none the host has for the model");
        }
        if (setup.customization != 0 && !setup.firmwareVersion) {
            fault(index, "blank flash with a customization");
        }
        const Faults& faults = setup.faults;
        if ((faults.corruptByte && *faults.corruptByte == 0) ||
            (faults.unplugAfterCommands && *faults.unplugAfterCommands == 0) ||
            (faults.unplugAfterBytes && *faults.unplugAfterBytes == 0) ||
            (faults.powerCut && faults.powerCut->operation == 0)) {
            fault(index, "a count of 0");
        }
        if (faults.errorReplies && faults.errorReplies->letter &&
            !std::isalpha(static_cast<unsigned char>(*faults.errorReplies->letter))) {
            fault(index, "error replies to commands that start with no letter");
        }
        std::set<std::string_view> seen;
        for (const std::string_view option : entry.options) {
            const std::string_view name = Trim(option.substr(0, option.find('=')));
            if (!known.contains(name)) {
                fault(index, "the unknown option " + fuzz::Printable(option) + " was taken");
            }
            if (!seen.insert(name).second) {
                fault(index, "the option " + std::string(name) + " was taken twice");
            }
        }
        for (const std::string_view name : known) {
            if (Shows(name, setup) && !seen.contains(name)) {
                fault(index, "the setup shows " + std::string(name) + ", which the entry does not give");
            }
            const bool mayBeDefault = name == "custom" || name == "timing";
            if (!mayBeDefault && seen.contains(name) && !Shows(name, setup)) {
                fault(index, "the entry gives " + std::string(name) + ", which the setup does not show");
            }
        }
    }
}

std::string Join(const std::vector<std::string>& parts, char separator) {
    std::string joined;
    for (const std::string& part : parts) {
        if (&part != &parts.front()) {
            joined += separator;
        }
        joined += part;
    }
    return joined;
}

// The description with a space or two around every separator and at both ends.
std::string Spaced(std::string_view text) {
    std::string spaced = "  ";
    for (const char character : text) {
        if (character == ',' || character == ':') {
            spaced += ' ';
            spaced += character;
            spaced += "  ";
        } else {
            spaced += character;
        }
    }
    return spaced + " ";
}

// The description with the options of every entry in the reverse order.
std::string Reordered(std::string_view text) {
    std::vector<std::string> entries;
    for (const Entry& entry : Entries(text)) {
        std::vector<std::string> fields{std::string(entry.model)};
        if (entry.version) {
            fields.emplace_back(*entry.version);
        }
        fields.insert(fields.end(), entry.options.rbegin(), entry.options.rend());
        entries.push_back(Join(fields, ':'));
    }
    return Join(entries, ',');
}

void CheckSameReading(std::string_view text, const Outcome& outcome, const std::string& variant,
                      const std::string& how) {
    const Outcome again = Read(variant);
    const bool bothRefused = outcome.index() == 1 && again.index() == 1;
    if (!bothRefused && outcome != again) {
        fuzz::Fault(fuzz::Printable(text) + " and, " + how + ", " + fuzz::Printable(variant) +
                    " are read differently");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ReadFirmwareTable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Outcome outcome = Read(text);
    if (const auto* setups = std::get_if<std::vector<AmplifierSetup>>(&outcome)) {
        CheckSetups(text, *setups);
        CheckSameReading(text, outcome, Reordered(text), "with the options reversed");
    }
    CheckSameReading(text, outcome, Spaced(text), "with spaces around the separators");

    // The host leaves out "no-driver" entries before it reads the rest; a description without one it reads
    // as the reader does with the table above.
    if (text.find("no-driver") == std::string::npos) {
        Outcome hosts;
        try {
            hosts = platform::usb::SimUsbHost::ReadDescription(text);
        } catch (const std::invalid_argument& refusal) {
            hosts = std::string(refusal.what());
        }
        if (hosts != outcome) {
            fuzz::Fault("the simulated host reads " + fuzz::Printable(text) + " otherwise");
        }
    }
    return 0;
}
