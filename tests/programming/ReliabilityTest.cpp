// Nothing lost, whatever happens: a full update of each model, cut off by an unplug after each exchange in
// turn and, separately, disturbed by one corrupted reply byte at each position in turn; and power lost
// inside each flash operation in turn, of those updates and of reinstalls that change the customization.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ProgrammerFixture.h"
#include "platform/base/Utf8.h"
#include "support/models/PrintVersion.h"
#include "support/programming/NothingLost.h"

namespace {

using namespace CUsbController;
using namespace programmingtest;
using nothinglost::Installation;

// An installation of the model's firmware on an amplifier as the description has it: an update from the
// older firmware that keeps the customization the amplifier carries, or a reinstall of the same version
// with another customization chosen.
struct Scenario {
    const char* name;
    const ModelUnderTest* model;
    const char* amplifier;
    int selection;
    // The customization the amplifier must end with.
    std::size_t customization;
};

const Scenario valeUpdate{"ValeUpdate", &Vale(), "Vale:custom=1", keepCustomization, 1};
const Scenario tarnUpdate{"TarnUpdate", &Tarn(), "Tarn:custom=3", keepCustomization, 3};
const Scenario valeReinstall{"ValeReinstall", &Vale(), "Vale:1.03:custom=0", 1, 1};
const Scenario tarnReinstall{"TarnReinstall", &Tarn(), "Tarn:2.02:custom=3", 5, 5};

Installation InstallationOf(const Scenario& scenario) {
    const ModelUnderTest& model = *scenario.model;
    return {model.record->flashConfig, Span(model.current().code), Span(model.current().boot),
            CustomizationPage(model, scenario.customization)};
}

// Each case of a sweep puts its one fault at a place in the installation's traffic, counted from the start
// of ProgramFirmware on an amplifier opened as the installation opens one: the exchange after which it is
// unplugged, the reply byte that is corrupted, or a moment of a flash operation when its power goes.
enum class Fault { Unplug, Corrupt, PowerCut };

const char* Name(Fault fault) {
    switch (fault) {
    case Fault::Unplug:
        return "Unplug";
    case Fault::Corrupt:
        return "Corrupt";
    case Fault::PowerCut:
        return "PowerCut";
    }
    return "";
}

// The moments of a flash operation of `steps` steps (see sim::PowerCut) when the power goes: before it
// changed anything, with the page (or record) erased, halfway, one word short, and done but unanswered.
constexpr std::size_t momentsPerOperation = 5;

std::array<std::uint32_t, momentsPerOperation> Moments(std::uint32_t steps) {
    return {0, 1, 1 + (steps - 1) / 2, steps - 1, steps};
}

// What the traffic of one clean installation shows: the commands the amplifier takes (a lone ";" is
// none), the reply bytes it sends, and the steps of each flash operation, in order.
struct Traffic {
    std::uint64_t exchanges = 0;
    std::uint64_t replyBytes = 0;
    std::vector<std::uint32_t> flashOperations;

    std::uint64_t Places(Fault fault) const {
        switch (fault) {
        case Fault::Unplug:
            return exchanges;
        case Fault::Corrupt:
            return replyBytes;
        case Fault::PowerCut:
            return flashOperations.size() * momentsPerOperation;
        }
        return 0;
    }

    sim::Faults FaultAt(Fault fault, std::uint64_t place) const {
        sim::Faults faults;
        if (fault == Fault::Unplug) {
            faults.unplugAfterCommands = place;
        } else if (fault == Fault::Corrupt) {
            faults.corruptByte = place;
        } else {
            const std::uint64_t operation = (place - 1) / momentsPerOperation;
            const std::uint32_t moment =
                Moments(flashOperations[operation])[(place - 1) % momentsPerOperation];
            faults.powerCut = sim::PowerCut{operation + 1, moment};
        }
        return faults;
    }
};

void ExpectNoProblems(const Installation& installation, const Bytes& before, const sim::Controller& after,
                      const nothinglost::Outcome& outcome) {
    EXPECT_THAT(nothinglost::Problems(installation, before, after, outcome), testing::IsEmpty());
}

void CountTraffic(const Scenario& scenario, Traffic& traffic) {
    usbtest::AmplifierUnderTest amplifier(scenario.amplifier);
    RecordingProgress progress;
    CUsbProgrammer programmer(&progress);
    ASSERT_TRUE(programmer.OpenAnyAvailableDevice());
    const std::vector<sim::TraceEntry> before = amplifier.Trace();
    const Bytes flashBefore = nothinglost::WholeFlash(amplifier.Controller());
    ASSERT_TRUE(programmer.ProgramFirmware(scenario.selection));
    const std::vector<sim::TraceEntry> trace = amplifier.Trace();
    const std::uint32_t pageSteps = scenario.model->model->wordsPerPage + 1;
    constexpr std::uint32_t commitSteps = 3;
    for (std::size_t index = before.size(); index < trace.size(); ++index) {
        const sim::TraceEntry& entry = trace[index];
        if (entry.kind == sim::TraceEntry::Kind::Command && !entry.text.empty()) {
            ++traffic.exchanges;
            if (entry.text == "m" || entry.text.starts_with('c')) {
                traffic.flashOperations.push_back(entry.text == "m" ? pageSteps : commitSteps);
            }
        } else if (entry.kind == sim::TraceEntry::Kind::Reply) {
            traffic.replyBytes += entry.text.size();
        }
    }
    ExpectNoProblems(InstallationOf(scenario), flashBefore, amplifier.Controller(), {true, false, false});
}

// The next installation run, as the installer's workflow runs it: a programmer of its own opens the
// amplifier as it finds it; an update keeps the customization the amplifier tells, and when it cannot
// tell, its owner chooses the one it had. Returns whether the amplifier could tell.
bool ExpectNextInstallationRecovers(usbtest::AmplifierUnderTest& amplifier, const Scenario& scenario,
                                    const Bytes& flashBefore) {
    RecordingProgress progress;
    CUsbProgrammer programmer(&progress);
    EXPECT_TRUE(programmer.OpenAnyAvailableDevice());
    int selection = scenario.selection;
    bool told = true;
    if (selection == keepCustomization) {
        DWORD current = 0;
        told = programmer.GetCurrentCustomization(current);
        selection = told ? static_cast<int>(current) : static_cast<int>(scenario.customization);
    }
    EXPECT_TRUE(programmer.ProgramFirmware(selection))
        << "last line: " << platform::ToUtf8(progress.GetResultText());
    ExpectNoProblems(InstallationOf(scenario), flashBefore, amplifier.Controller(), {true, false, false});
    return told;
}

// What one case found beyond its checks.
struct CaseResult {
    bool customizationUntold = false;
};

CaseResult RunCase(const Scenario& scenario, const Traffic& traffic, Fault fault, std::uint64_t place) {
    const sim::Faults faults = traffic.FaultAt(fault, place);
    std::string where = std::to_string(place);
    if (faults.powerCut) {
        where += " (flash operation " + std::to_string(faults.powerCut->operation) + " after " +
                 std::to_string(faults.powerCut->steps) + " steps)";
    }
    SCOPED_TRACE(std::string(scenario.name) + " " + Name(fault) + " at " + where);
    const Installation installation = InstallationOf(scenario);
    usbtest::AmplifierUnderTest amplifier(scenario.amplifier);
    const Bytes flashBefore = nothinglost::WholeFlash(amplifier.Controller());
    {
        RecordingProgress progress;
        CUsbProgrammer programmer(&progress);
        EXPECT_TRUE(programmer.OpenAnyAvailableDevice());
        amplifier.SetFaults(faults);

        const bool programmed = programmer.ProgramFirmware(scenario.selection);

        // The fault struck inside the installation, as the clean run's traffic promised.
        EXPECT_EQ(amplifier.ArmedFaults(), sim::Faults{});
        nothinglost::Outcome outcome{programmed, false, false};
        if (programmed) {
            if (amplifier.IsPlugged()) {
                FirmwareVersion version;
                EXPECT_TRUE(programmer.ReadFirmwareVersion(version));
                EXPECT_EQ(version, scenario.model->record->firmwareVersion);
            }
        } else {
            EXPECT_FALSE(progress.lines.empty());
            const std::wstring reason = progress.lines.empty() ? L"" : progress.lines.back();
            EXPECT_TRUE(nothinglost::IsFailureReason(reason)) << platform::ToUtf8(reason);
            outcome.stoppedBeforeBootData = nothinglost::StopsBeforeBootData(reason);
            outcome.bootPageTorn = nothinglost::PowerCutPage(amplifier.Trace()) ==
                                   scenario.model->record->flashConfig->bootRegion.page;
        }
        ExpectNoProblems(installation, flashBefore, amplifier.Controller(), outcome);
    }

    if (!amplifier.IsPlugged()) {
        amplifier.Replug();
    }
    return {!ExpectNextInstallationRecovers(amplifier, scenario, flashBefore)};
}

// Cases of one sweep are dealt out to shards in turn, so that every shard sees every part of the update.
constexpr std::uint64_t shardsPerSweep = 8;

struct Shard {
    const Scenario* scenario;
    Fault fault;
    std::uint64_t index;
};

void PrintTo(const Shard& shard, std::ostream* out) {
    *out << shard.scenario->name << Name(shard.fault) << shard.index;
}

std::vector<Shard> Shards() {
    std::vector<Shard> shards;
    for (const Scenario* scenario : {&valeUpdate, &tarnUpdate}) {
        for (const Fault fault : {Fault::Unplug, Fault::Corrupt, Fault::PowerCut}) {
            for (std::uint64_t index = 0; index < shardsPerSweep; ++index) {
                shards.push_back({scenario, fault, index});
            }
        }
    }
    // A reinstall writes a handful of pages: one shard each.
    for (const Scenario* scenario : {&valeReinstall, &tarnReinstall}) {
        shards.push_back({scenario, Fault::PowerCut, 0});
    }
    return shards;
}

class ReliabilityTest : public testing::TestWithParam<Shard> {};

TEST_P(ReliabilityTest, AnInterruptedInstallationLosesNothingAndTheNextOneRecovers) {
    const Shard& shard = GetParam();
    Traffic traffic;
    ASSERT_NO_FATAL_FAILURE(CountTraffic(*shard.scenario, traffic));
    const std::uint64_t places = traffic.Places(shard.fault);
    const std::uint64_t stride = shard.scenario->selection == keepCustomization ? shardsPerSweep : 1;
    ASSERT_GT(places, stride);

    std::uint64_t cases = 0;
    std::uint64_t customizationUntold = 0;
    for (std::uint64_t place = shard.index + 1; place <= places; place += stride) {
        customizationUntold += RunCase(*shard.scenario, traffic, shard.fault, place).customizationUntold;
        ++cases;
    }
    RecordProperty("cases", std::to_string(cases));
    RecordProperty("places", std::to_string(places));
    // Cases after which the amplifier could not tell its customization, so that its owner had to choose it.
    RecordProperty("customization_untold", std::to_string(customizationUntold));
}

INSTANTIATE_TEST_SUITE_P(Installations, ReliabilityTest, testing::ValuesIn(Shards()),
                         [](const testing::TestParamInfo<Shard>& info) {
                             return std::string(info.param.scenario->name) + Name(info.param.fault) +
                                    std::to_string(info.param.index);
                         });

} // namespace
