// A whole firmware installation of either model on a simulated amplifier whose faults the input chooses:
// damaged reply bytes, "!" replies, a stray line, late or trickling replies, unplugs and a power cut inside
// a flash operation, several at once. Whatever they are, nothing may be lost: a success leaves exactly the
// new firmware and the customization it must, a failure nothing outside the places an installation writes
// and the previous boot data when it stopped before them, and the next installation recovers the amplifier.
//
// The input is read as numbers, each from as many bytes as its range needs (most significant first; 0 once
// the input has run out): the model (Vale, Tarn), update or reinstall, the customization carried and the one
// chosen, a 10-bit mask of the faults armed (corrupted byte, unplug after commands, unplug after bytes,
// power cut, "!" replies to one command letter, stray bytes, delay, trickle, no number for "R", silent),
// then the place or value of each armed fault in that order. The seeds in corpus/firmware_update/ are
// named after what they do.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Oracle.h"
#include "ProgrammerFixture.h"
#include "platform/base/PlatformClock.h"
#include "platform/base/Utf8.h"
#include "resources/firmware/FirmwareImages.h"
#include "support/programming/NothingLost.h"

namespace {

using namespace CUsbController;
using namespace programmingtest;

// The input read from its start: each choice takes the bytes it needs, and an input that has run out
// chooses 0 from then on, so that every input is a valid case.
class Choices {
public:
    Choices(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    // A number below `bound` (at least 1).
    std::uint64_t Below(std::uint64_t bound) {
        std::uint64_t value = 0;
        for (std::uint64_t range = 1; range < bound && range != 0; range <<= 8) {
            value = value << 8 | (position < size ? data[position++] : 0);
        }
        return value % bound;
    }
    // A number from `least` to `most`.
    std::uint64_t Between(std::uint64_t least, std::uint64_t most) { return least + Below(most - least + 1); }
    bool Flag() { return Below(2) == 1; }
    std::string Text(std::size_t most) {
        std::string text;
        for (std::uint64_t length = Below(most + 1); length > 0; --length) {
            text += static_cast<char>(Below(256));
        }
        return text;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

// What the installation does: an update from the older firmware that keeps the customization the
// amplifier carries, or a reinstall of the installed version with the customization chosen.
struct Case {
    const ModelUnderTest* model;
    bool reinstall;
    std::size_t carried;
    std::size_t chosen;
    sim::Faults faults;

    int Selection() const { return reinstall ? static_cast<int>(chosen) : keepCustomization; }
    std::size_t Customization() const { return reinstall ? chosen : carried; }

    std::string Description() const {
        std::string description = model->name;
        if (reinstall) {
            description += ":" + std::string(resources::InstalledFirmware(model->name).version);
        }
        return description + ":custom=" + std::to_string(carried);
    }

    nothinglost::Installation Installation() const {
        return {model->record->flashConfig, Span(model->current().code), Span(model->current().boot),
                CustomizationPage(*model, Customization())};
    }
};

// The command letters of an installation, for "!" replies to one of them.
constexpr std::string_view commandLetters = "VRbBHSAMuUDmcGhsa";

sim::Faults ChooseFaults(Choices& choices, const ModelUnderTest& model) {
    sim::Faults faults;
    const std::uint64_t armed = choices.Below(1 << 10);
    const auto chosen = [&](int fault) { return (armed >> fault & 1) != 0; };
    if (chosen(0)) {
        faults.corruptByte = choices.Between(1, 8192);
    }
    if (chosen(1)) {
        faults.unplugAfterCommands = choices.Between(1, 1024);
    }
    if (chosen(2)) {
        faults.unplugAfterBytes = choices.Between(1, 8192);
    }
    if (chosen(3)) {
        faults.powerCut = sim::PowerCut{
            choices.Between(1, 16), static_cast<std::uint32_t>(choices.Below(model.model->wordsPerPage + 2))};
    }
    if (chosen(4)) {
        faults.errorReplies = sim::ErrorReplies{commandLetters[choices.Below(commandLetters.size())]};
    }
    if (chosen(5)) {
        faults.strayBytes = sim::StrayBytes{choices.Between(1, 1024), choices.Text(12)};
    }
    if (chosen(6)) {
        faults.delayMilliseconds = static_cast<std::uint32_t>(choices.Between(1, 12000));
    }
    if (chosen(7)) {
        faults.trickleMilliseconds = static_cast<std::uint32_t>(choices.Between(1, 100));
    }
    faults.noRNumber = chosen(8);
    faults.silent = chosen(9);
    return faults;
}

Case ChooseCase(Choices& choices) {
    Case chosen{};
    chosen.model = choices.Flag() ? &Tarn() : &Vale();
    chosen.reinstall = choices.Flag();
    const std::uint32_t count = *chosen.model->current().customizationCount;
    chosen.carried = choices.Below(count);
    chosen.chosen = choices.Below(count);
    chosen.faults = ChooseFaults(choices, *chosen.model);
    return chosen;
}

// Stops on the first problem, with what the amplifier saw last.
void Check(const std::vector<std::string>& problems, usbtest::AmplifierUnderTest& amplifier,
           const std::string& when) {
    if (problems.empty()) {
        return;
    }
    std::string report = when + ": " + problems.front() + "\n";
    amplifier.AccessAmplifier([&](sim::Amplifier& device) {
        const std::string trace = device.TraceText();
        report +=
            "the amplifier's trace ends:\n" + trace.substr(trace.size() > 4000 ? trace.size() - 4000 : 0);
    });
    fuzz::Fault(report);
}

// The run under the faults; its outcome as the checks need it.
nothinglost::Outcome InstallUnderFaults(usbtest::AmplifierUnderTest& amplifier, const Case& chosen) {
    RecordingProgress progress;
    CUsbProgrammer programmer(&progress);
    if (!programmer.OpenAnyAvailableDevice()) {
        fuzz::Fault("the amplifier could not be opened before any fault was armed");
    }
    amplifier.SetFaults(chosen.faults);
    const bool programmed = programmer.ProgramFirmware(chosen.Selection());
    if (programmed) {
        return {true, false, false};
    }
    const std::wstring reason = progress.lines.empty() ? L"" : progress.lines.back();
    if (!nothinglost::IsFailureReason(reason)) {
        fuzz::Fault("a failed installation ended with \"" + platform::ToUtf8(reason) +
                    "\", which names no step");
    }
    const bool bootPageTorn =
        nothinglost::PowerCutPage(amplifier.Trace()) == chosen.model->record->flashConfig->bootRegion.page;
    return {false, nothinglost::StopsBeforeBootData(reason), bootPageTorn};
}

// The next installation, as the workflow runs it, on the amplifier plugged back in without faults: an
// update keeps what the amplifier tells and, when it cannot tell, its owner chooses what it carried.
void ExpectTheNextInstallationRecovers(usbtest::AmplifierUnderTest& amplifier, const Case& chosen,
                                       const Bytes& before) {
    amplifier.SetFaults({});
    if (!amplifier.IsPlugged()) {
        amplifier.Replug();
    }
    RecordingProgress progress;
    CUsbProgrammer programmer(&progress);
    if (!programmer.OpenAnyAvailableDevice()) {
        fuzz::Fault("the next installation could not open the amplifier");
    }
    int selection = chosen.Selection();
    DWORD current = 0;
    if (selection == keepCustomization) {
        selection = programmer.GetCurrentCustomization(current) ? static_cast<int>(current)
                                                                : static_cast<int>(chosen.carried);
    }
    if (!programmer.ProgramFirmware(selection)) {
        fuzz::Fault("the next installation failed: " + platform::ToUtf8(progress.GetResultText()));
    }
    Check(nothinglost::Problems(chosen.Installation(), before, amplifier.Controller(), {true, false, false}),
          amplifier, "the next installation");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::UseVirtualTime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Choices choices(data, size);
    const Case chosen = ChooseCase(choices);
    usbtest::AmplifierUnderTest amplifier(chosen.Description());
    const Bytes before = nothinglost::WholeFlash(amplifier.Controller());
    const nothinglost::Outcome outcome = InstallUnderFaults(amplifier, chosen);
    Check(nothinglost::Problems(chosen.Installation(), before, amplifier.Controller(), outcome), amplifier,
          outcome.programmed ? "a success under faults" : "a failure under faults");
    ExpectTheNextInstallationRecovers(amplifier, chosen, before);
    return 0;
}
