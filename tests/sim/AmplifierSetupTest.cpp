#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/AmplifierSetup.h"

namespace {

using sim::AmplifierSetup;
using sim::Faults;
using sim::FirmwareVersions;
using sim::Model;
using sim::Timing;

// What the builder of the amplifiers has firmware for: versions of these tests' own, the older first.
const std::vector<FirmwareVersions> firmware{{"Tarn", {"7.01", "7.02"}}, {"Vale", {"5.10", "5.11"}}};

std::vector<AmplifierSetup> ParseAmplifierList(std::string_view text) {
    return sim::ParseAmplifierList(text, firmware);
}

AmplifierSetup Described(const Model& model, std::optional<std::string> version,
                         const std::function<void(AmplifierSetup&)>& change = {}) {
    AmplifierSetup setup;
    setup.model = &model;
    setup.firmwareVersion = std::move(version);
    if (change) {
        change(setup);
    }
    return setup;
}

AmplifierSetup Tarn(const std::function<void(AmplifierSetup&)>& change) {
    return Described(Model::Tarn(), "7.01", change);
}

struct ValidCase {
    std::string_view text;
    std::vector<AmplifierSetup> setups;
};

TEST(ParseAmplifierList, ReadsModelsVersionsOptionsAndEveryFault) {
    const ValidCase cases[] = {
        {"", {}},
        {"Tarn", {Described(Model::Tarn(), "7.01")}},
        {"Vale", {Described(Model::Vale(), "5.10")}},
        {"Tarn:7.02,Vale:5.11,Vale:blank",
         {Described(Model::Tarn(), "7.02"), Described(Model::Vale(), "5.11"),
          Described(Model::Vale(), std::nullopt)}},
        {"Vale:5.10:custom=1,Tarn:7.01:silent",
         {Described(Model::Vale(), "5.10", [](AmplifierSetup& s) { s.customization = 1; }),
          Tarn([](AmplifierSetup& s) { s.faults.silent = true; })}},
        {" Vale : timing=realistic : custom=65535 , Tarn ",
         {Described(Model::Vale(), "5.10",
                    [](AmplifierSetup& s) {
                        s.timing = Timing::Realistic;
                        s.customization = 65535;
                    }),
          Described(Model::Tarn(), "7.01")}},
        {"Tarn:timing=instant", {Tarn([](AmplifierSetup& s) { s.timing = Timing::Instant; })}},
        {"Tarn:busy", {Tarn([](AmplifierSetup& s) { s.faults.busy = true; })}},
        {"Tarn:bulk-only", {Tarn([](AmplifierSetup& s) { s.faults.bulkOnly = true; })}},
        {"Tarn:release=0x0115", {Tarn([](AmplifierSetup& s) { s.faults.release = 0x0115; })}},
        {"Tarn:release=0XfFfF", {Tarn([](AmplifierSetup& s) { s.faults.release = 0xFFFF; })}},
        {"Tarn:echo-v2", {Tarn([](AmplifierSetup& s) { s.faults.echoV2 = true; })}},
        {"Tarn:delay=6000", {Tarn([](AmplifierSetup& s) { s.faults.delayMilliseconds = 6000; })}},
        {"Tarn:trickle=10", {Tarn([](AmplifierSetup& s) { s.faults.trickleMilliseconds = 10; })}},
        {"Tarn:corrupt=3", {Tarn([](AmplifierSetup& s) { s.faults.corruptByte = 3; })}},
        {"Tarn:error-replies",
         {Tarn([](AmplifierSetup& s) { s.faults.errorReplies = sim::ErrorReplies{}; })}},
        {"Tarn:error-replies=m",
         {Tarn([](AmplifierSetup& s) { s.faults.errorReplies = sim::ErrorReplies{'m'}; })}},
        {"Tarn:no-r-number", {Tarn([](AmplifierSetup& s) { s.faults.noRNumber = true; })}},
        {"Tarn:unplug-after-commands=12",
         {Tarn([](AmplifierSetup& s) { s.faults.unplugAfterCommands = 12; })}},
        {"Tarn:unplug-after-bytes=100", {Tarn([](AmplifierSetup& s) { s.faults.unplugAfterBytes = 100; })}},
        {"Tarn:cut-power=3/129", {Tarn([](AmplifierSetup& s) {
             s.faults.powerCut = sim::PowerCut{3, 129};
         })}},
        {"Vale:cut-power=1/0",
         {Described(Model::Vale(), "5.10",
                    [](AmplifierSetup& s) {
                        s.faults.powerCut = sim::PowerCut{1, 0};
                    })}},
        {"Tarn:silent:corrupt=1:delay=5", {Tarn([](AmplifierSetup& s) {
             s.faults.silent = true;
             s.faults.corruptByte = 1;
             s.faults.delayMilliseconds = 5;
         })}},
    };
    for (const ValidCase& each : cases) {
        SCOPED_TRACE(std::string(each.text));
        EXPECT_EQ(ParseAmplifierList(each.text), each.setups);
    }
}

struct BadCase {
    std::string_view text;
    std::string_view message;
};

TEST(ParseAmplifierList, NamesTheEntryAndTheFieldOfBadInput) {
    const BadCase cases[] = {
        {"Tarn,", "entry 2 \"\", field \"\": empty entry"},
        {"Tarn,,Vale", "entry 2 \"\", field \"\": empty entry"},
        {"Bass", "entry 1 \"Bass\", field \"Bass\": unknown model"},
        {"tarn", "field \"tarn\": unknown model"},
        {"Tarn:3.00", "field \"3.00\": unknown firmware version for Tarn (7.01, 7.02 or blank)"},
        {"Vale:7.01", "field \"7.01\": unknown firmware version for Vale (5.10, 5.11 or blank)"},
        {"Tarn:silent:7.02", "field \"7.02\": the firmware version must come right after the model"},
        {"Tarn:7.02:blank", "field \"blank\": the firmware version must come right after the model"},
        {"Tarn:custom=x", "field \"custom=x\": needs a decimal number from 0 to 65535"},
        {"Tarn:custom=65536", "field \"custom=65536\""},
        {"Tarn:custom", "field \"custom\": needs a decimal number"},
        {"Tarn:custom=", "field \"custom=\": needs a decimal number"},
        {"Tarn:blank:custom=3", "field \"custom=3\": blank flash carries no customization"},
        {"Vale:blank:silent:custom=0", "field \"custom=0\": blank flash carries no customization"},
        {"Tarn:timing=fast", "field \"timing=fast\": timing is instant or realistic"},
        {"Tarn:release=0115", "field \"release=0115\": needs a hexadecimal release number"},
        {"Tarn:release=0x12345", "field \"release=0x12345\""},
        {"Tarn:release=0xG1", "field \"release=0xG1\""},
        {"Tarn:delay=0", "field \"delay=0\": needs a decimal number from 1"},
        {"Tarn:trickle=-1", "field \"trickle=-1\""},
        {"Tarn:corrupt=+3", "field \"corrupt=+3\""},
        {"Tarn:unplug-after-commands=0", "field \"unplug-after-commands=0\""},
        {"Vale,Tarn:unplug-after-bytes=0",
         "entry 2 \"Tarn:unplug-after-bytes=0\", field \"unplug-after-bytes=0\""},
        {"Tarn:cut-power=0/1", "field \"cut-power=0/1\": needs a decimal number from 1"},
        {"Tarn:cut-power=3", "field \"cut-power=3\": needs the flash operation and the steps done"},
        {"Tarn:cut-power=3/", "field \"cut-power=3/\": needs a decimal number from 0"},
        {"Tarn:cut-power=3/4294967296", "field \"cut-power=3/4294967296\""},
        {"Tarn:error-replies=mm", "field \"error-replies=mm\": needs one command letter"},
        {"Tarn:error-replies=;", "field \"error-replies=;\": needs one command letter"},
        {"Tarn:silent=1", "field \"silent=1\": takes no value"},
        {"Tarn:loud", "field \"loud\": unknown option"},
        {"Tarn:silent:silent", "field \"silent\": given twice"},
        {"Tarn:delay=1:delay=2", "field \"delay=2\": given twice"},
        {"Tarn::silent", "field \"\": unknown option"},
    };
    for (const BadCase& each : cases) {
        SCOPED_TRACE(std::string(each.text));
        try {
            ParseAmplifierList(each.text);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string_view(error.what()).find(each.message), std::string_view::npos)
                << error.what();
        }
    }
}

TEST(ParseAmplifierList, AModelWithoutFirmwareHasErasedFlash) {
    const std::vector<FirmwareVersions> tarnOnly{{"Tarn", {"7.01"}}};
    EXPECT_EQ(sim::ParseAmplifierList("Vale", tarnOnly), std::vector{Described(Model::Vale(), std::nullopt)});
    EXPECT_THROW(sim::ParseAmplifierList("Vale:7.01", tarnOnly), std::invalid_argument);
    EXPECT_EQ(sim::ParseAmplifierList("Tarn", tarnOnly), std::vector{Described(Model::Tarn(), "7.01")});
}

} // namespace
