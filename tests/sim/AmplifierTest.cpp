#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/Amplifier.h"
#include "sim/BlockChecksum.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using sim::Amplifier;
using sim::Faults;
using sim::Model;
using sim::Timing;
using sim::TraceEntry;
using Kind = sim::TraceEntry::Kind;

// A packet as the host has it: when, and its bytes as text.
using Packet = std::pair<std::uint64_t, std::string>;

Bytes Le32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Committed firmware of version v2.01: the device powers up in its application.
struct Firmware {
    explicit Firmware(const Model& model) : code(model.CodeBytes(), 0x11), boot(model.bootWords * 2u, 0) {
        std::fill(code.begin() + 4, code.begin() + 36, 0);
        std::ranges::copy(model.appName, code.begin() + 4);
        std::ranges::copy(std::string_view("v2.01"), code.begin() + 20);
        const Bytes fields[] = {Bytes{'A', 'M', 'P', 'B'}, Le32(static_cast<std::uint32_t>(code.size())),
                                Le32(sim::BlockChecksum(code))};
        auto position = boot.begin();
        for (const Bytes& field : fields) {
            position = std::ranges::copy(field, position).out;
        }
        // Customization 3, sealed as every customization page is.
        customization.assign(model.customizationWords * 2u, 0xFF);
        customization[0] = 3;
        customization[1] = 0;
        const Bytes seal = Le32(sim::BlockChecksum(std::span(customization).first(customization.size() - 4)));
        std::ranges::copy(seal, customization.end() - 4);
    }

    Bytes code;
    Bytes boot;
    Bytes customization;
};

class AmplifierTest : public ::testing::Test {
protected:
    void Make(Timing timing, const Model& model = Model::Tarn()) {
        const Firmware firmware(model);
        device.emplace(model, firmware.code, firmware.boot, firmware.customization, timing);
    }

    std::optional<std::uint64_t> Write(std::string_view text, std::uint64_t now) {
        const Bytes bytes(text.begin(), text.end());
        return device->Write(bytes, now);
    }

    // Reads as the host's receive loop does: waits for each packet and takes it.
    std::vector<Packet> ReadAll() {
        std::vector<Packet> packets;
        while (const std::optional<std::uint64_t> time = device->NextPacketTime()) {
            const Bytes packet = device->TakePacket(*time);
            packets.emplace_back(*time, std::string(packet.begin(), packet.end()));
        }
        return packets;
    }

    std::string ReadText() {
        std::string text;
        for (const Packet& packet : ReadAll()) {
            text += packet.second;
        }
        return text;
    }

    bool Vendor(std::uint16_t value, std::uint64_t now) {
        return device->ControlTransfer({Amplifier::vendorRequestType, 0, value, 0, 0}, now);
    }

    std::optional<Amplifier> device;
};

TEST_F(AmplifierTest, DescribesItselfWithTheModelsReleaseNumberUnlessAFaultReplacesIt) {
    Make(Timing::Instant);
    const std::array<std::uint8_t, 18> tarn = {18,   1,    0x00, 0x02, 0xFF, 0x00, 0x00, 8, 0x09,
                                               0x12, 0x01, 0x00, 0x13, 0x01, 0,    0,    0, 1};
    EXPECT_EQ(device->DeviceDescriptor(), tarn);

    const std::pair<std::optional<std::uint16_t>, std::uint16_t> cases[] = {{std::nullopt, 0x0113},
                                                                            {0x0115, 0x0115}};
    for (const auto& [release, expected] : cases) {
        Faults faults;
        faults.release = release;
        device->SetFaults(faults);
        const std::array<std::uint8_t, 18> descriptor = device->DeviceDescriptor();
        EXPECT_EQ(descriptor[12] | descriptor[13] << 8, expected);
    }
    Make(Timing::Instant, Model::Vale());
    EXPECT_EQ(device->DeviceDescriptor()[12], 0x14);
    EXPECT_EQ(device->DeviceDescriptor()[13], 0x01);
}

TEST_F(AmplifierTest, OffersInterruptPipesOrBulkOnesWithTheBulkOnlyFault) {
    Make(Timing::Instant);
    using sim::Endpoint;
    using sim::TransferType;
    EXPECT_EQ(device->GetInterface().endpoints,
              (std::vector<Endpoint>{{0x81, TransferType::Interrupt, 8, 1},
                                     {0x01, TransferType::Interrupt, 8, 1}}));
    EXPECT_EQ(device->GetInterface().interfaceClass, 0xFF);
    Faults faults;
    faults.bulkOnly = true;
    device->SetFaults(faults);
    EXPECT_EQ(device->GetInterface().endpoints,
              (std::vector<Endpoint>{{0x81, TransferType::Bulk, 8, 0}, {0x01, TransferType::Bulk, 8, 0}}));
}

TEST_F(AmplifierTest, TakesOnlyTheVendorRequestAndPassesItsValueToTheController) {
    Make(Timing::Instant);
    ASSERT_EQ(device->GetController().GetMode(), sim::Mode::Application);
    EXPECT_FALSE(device->ControlTransfer({0x40, 0, 0x0280, 0, 0}, 1)); // host to device
    EXPECT_FALSE(device->ControlTransfer({0xC0, 1, 0x0280, 0, 0}, 1)); // another request
    EXPECT_FALSE(device->ControlTransfer({0xC0, 0, 0x0280, 0, 2}, 1)); // with a data stage
    EXPECT_EQ(device->GetController().GetMode(), sim::Mode::Application);
    EXPECT_FALSE(Vendor(0x1234, 2));
    EXPECT_TRUE(Vendor(0x0080, 3));
    EXPECT_TRUE(Vendor(0x0280, 4));
    EXPECT_EQ(device->GetController().GetMode(), sim::Mode::Bootloader);
    device->Unplug(5);
    EXPECT_FALSE(Vendor(0x0000, 6));
}

TEST_F(AmplifierTest, RealisticTimingSendsOnePacketPerFrameAfterTheControllersBusyTime) {
    Make(Timing::Realistic);
    ASSERT_TRUE(Vendor(0x0280, 0));
    // Two packets: "S10", "M" and "m" are taken at 1, "V2" at 2. "m" keeps the controller busy for 30 ms,
    // so its reply and the one to "V2" behind it wait until 31.
    EXPECT_EQ(Write("S10;M;m;V2;", 0), 2u);
    EXPECT_EQ(ReadAll(), (std::vector<Packet>{{2, "\n\n"}, {32, "\nTarn_bo"}, {33, "ot\n"}}));

    // Three packets, one per frame; each command is taken when the packet with its ";" has arrived.
    EXPECT_EQ(Write("S10;S11;S12;S13;s;", 40), 43u);
    const std::vector<Packet> packets = ReadAll();
    EXPECT_EQ(packets, (std::vector<Packet>{{42, "\n\n"}, {43, "\n\n"}, {44, "13\n"}}));
    // A write waits for the one before it to end.
    EXPECT_EQ(Write("V0;", 41), 44u);
}

TEST_F(AmplifierTest, InstantTimingTakesAndAnswersEverythingAtOnce) {
    Make(Timing::Instant);
    ASSERT_TRUE(Vendor(0x0280, 0));
    EXPECT_EQ(Write("S10;M;m;S11;S12;V2;", 7), 7u);
    EXPECT_EQ(ReadAll(), (std::vector<Packet>{{7, "\n\n\n\n\nTar"}, {7, "n_boot\n"}}));
    EXPECT_EQ(device->NextPacketTime(), std::nullopt);
    EXPECT_TRUE(device->TakePacket(7).empty());
}

TEST_F(AmplifierTest, GivesNoPacketBeforeItsTime) {
    Make(Timing::Realistic);
    ASSERT_EQ(Write("V2;", 0), 1u);
    EXPECT_EQ(device->NextPacketTime(), 2u);
    EXPECT_TRUE(device->TakePacket(1).empty());
    EXPECT_EQ(device->TakePacket(2), (Bytes{'T', 'a', 'r', 'n', '\n'}));
}

struct ReplyFaultCase {
    std::string_view name;
    Faults faults;
    std::string_view written;
    std::string_view received;
};

Faults With(void (*set)(Faults&)) {
    Faults faults;
    set(faults);
    return faults;
}

TEST_F(AmplifierTest, FaultsChangeWhatTheHostReceives) {
    const ReplyFaultCase cases[] = {
        {"none", {}, "V2;V0;R;", "Tarn\nv2.01\n3\n"},
        {"silent", With([](Faults& f) { f.silent = true; }), "V2;V0;R;", ""},
        {"echo V2", With([](Faults& f) { f.echoV2 = true; }), "V2;V0;", "V2\nv2.01\n"},
        {"! to all", With([](Faults& f) { f.errorReplies = sim::ErrorReplies{}; }), "V2;R;;",
         "!fault\n!fault\n"},
        {"! to R", With([](Faults& f) { f.errorReplies = sim::ErrorReplies{'R'}; }), "V2;R;",
         "Tarn\n!fault\n"},
        {"no number for R", With([](Faults& f) { f.noRNumber = true; }), "R;V0;", "none\nv2.01\n"},
        {"3rd byte corrupted", With([](Faults& f) { f.corruptByte = 3; }), "V2;V2;", "Ta\x8Dn\nTarn\n"},
        {"7th byte corrupted", With([](Faults& f) { f.corruptByte = 7; }), "V2;V2;", "Tarn\nT\x9Ern\n"},
        {"a stray line after the 1st reply", With([](Faults& f) {
             f.strayBytes = sim::StrayBytes{1, "5\n"};
         }),
         "V2;V0;", "Tarn\n5\nv2.01\n"},
    };
    for (const ReplyFaultCase& each : cases) {
        SCOPED_TRACE(each.name);
        Make(Timing::Instant);
        device->SetFaults(each.faults);
        ASSERT_EQ(Write(each.written, 0), 0u);
        EXPECT_EQ(ReadText(), each.received);
    }
}

TEST_F(AmplifierTest, ErrorRepliesLeaveTheCommandCarriedOut) {
    Make(Timing::Instant);
    device->SetFaults(With([](Faults& f) { f.errorReplies = sim::ErrorReplies{'b'}; }));
    ASSERT_EQ(Write("b;", 0), 0u);
    EXPECT_EQ(ReadText(), "!fault\n");
    EXPECT_EQ(device->GetController().GetMode(), sim::Mode::Bootloader);
}

struct TimingFaultCase {
    std::string_view name;
    Timing timing;
    Faults faults;
    std::vector<Packet> packets;
};

TEST_F(AmplifierTest, DelayedAndTrickledRepliesArriveLate) {
    const TimingFaultCase cases[] = {
        {"delay, instant",
         Timing::Instant,
         With([](Faults& f) { f.delayMilliseconds = 6000; }),
         {{6010, "Tarn\n"}}},
        {"delay, realistic",
         Timing::Realistic,
         With([](Faults& f) { f.delayMilliseconds = 6000; }),
         {{6012, "Tarn\n"}}},
        {"trickle, instant",
         Timing::Instant,
         With([](Faults& f) { f.trickleMilliseconds = 3; }),
         {{10, "T"}, {13, "a"}, {16, "r"}, {19, "n"}, {22, "\n"}}},
        {"trickle, realistic",
         Timing::Realistic,
         With([](Faults& f) { f.trickleMilliseconds = 3; }),
         {{12, "T"}, {15, "a"}, {18, "r"}, {21, "n"}, {24, "\n"}}},
    };
    for (const TimingFaultCase& each : cases) {
        SCOPED_TRACE(each.name);
        Make(each.timing);
        device->SetFaults(each.faults);
        ASSERT_TRUE(Write("V2;", 10));
        EXPECT_EQ(ReadAll(), each.packets);
    }
}

TEST_F(AmplifierTest, UnplugsOnceTheReplyToTheLastCommandHasBeenRead) {
    Make(Timing::Realistic);
    device->SetFaults(With([](Faults& f) { f.unplugAfterCommands = 2; }));
    EXPECT_EQ(Write("V2;V0;R;", 0), 1u); // "R" comes after the second command: never taken
    EXPECT_EQ(device->TakePacket(2), (Bytes{'T', 'a', 'r', 'n', '\n', 'v', '2', '.'}));
    EXPECT_TRUE(device->IsPlugged()); // the host is halfway through the reply
    EXPECT_EQ(device->TakePacket(3), (Bytes{'0', '1', '\n'}));
    EXPECT_FALSE(device->IsPlugged());
    EXPECT_EQ(device->NextPacketTime(), std::nullopt);
    EXPECT_EQ(Write("V2;", 4), std::nullopt);

    const std::vector<TraceEntry> expected = {{1, Kind::Command, "V2"},
                                              {1, Kind::Reply, "Tarn\n"},
                                              {1, Kind::Command, "V0"},
                                              {1, Kind::Reply, "v2.01\n"},
                                              {3, Kind::Unplugged, ""}};
    EXPECT_EQ(device->Trace(), expected);
    EXPECT_EQ(device->GetFaults(), Faults{}); // fired once, then cleared
}

TEST_F(AmplifierTest, UnplugsAfterTheCountedReplyByteEvenInTheMiddleOfAPacket) {
    Make(Timing::Instant);
    device->SetFaults(With([](Faults& f) { f.unplugAfterBytes = 7; }));
    ASSERT_EQ(Write("V2;V0;", 0), 0u);
    EXPECT_EQ(ReadText(), "Tarn\nv2");
    EXPECT_FALSE(device->IsPlugged());
}

TEST_F(AmplifierTest, UnplugsAtOnceWhenTheLastCommandHasNoReply) {
    Make(Timing::Realistic);
    Faults faults;
    faults.silent = true;
    faults.unplugAfterCommands = 1;
    device->SetFaults(faults);
    EXPECT_EQ(Write("V2;V0;V0;", 0), std::nullopt);
    EXPECT_FALSE(device->IsPlugged());
    EXPECT_EQ(device->Trace().back(), (TraceEntry{1, Kind::Unplugged, ""}));
}

TEST_F(AmplifierTest, APowerCutUnplugsTheDeviceWhenItTakesTheFlashOperation) {
    Make(Timing::Realistic);
    device->SetFaults(With([](Faults& f) { f.powerCut = sim::PowerCut{1, 1}; }));
    EXPECT_EQ(Write("b;S10;m;V2;", 0), std::nullopt);
    EXPECT_FALSE(device->IsPlugged());
    EXPECT_EQ(device->GetFaults(), Faults{});
    // One packet carries the three commands; "V2" comes after the cut and is never taken.
    const std::vector<TraceEntry> expected = {
        {1, Kind::Command, "b"}, {1, Kind::Reply, "\n"},   {1, Kind::Command, "S10"}, {1, Kind::Reply, "\n"},
        {1, Kind::Command, "m"}, {1, Kind::PowerLost, ""}, {1, Kind::Unplugged, ""}};
    EXPECT_EQ(device->Trace(), expected);

    // Page 16 was erased: the code no longer matches its boot data.
    device->Plug(3);
    EXPECT_TRUE(device->GetController().IsPowered());
    EXPECT_EQ(device->GetController().GetMode(), sim::Mode::Bootloader);
    EXPECT_EQ(device->GetController().GetFlash().Page(16)[0], sim::Flash::erasedWord);
}

TEST_F(AmplifierTest, ReplugPowersTheControllerUpAgainAndDropsWhatWasPending) {
    Make(Timing::Instant);
    ASSERT_EQ(Write("b;V2;", 0), 0u);
    ASSERT_EQ(device->GetController().GetMode(), sim::Mode::Bootloader);
    device->Unplug(5);
    EXPECT_FALSE(device->IsPlugged());
    EXPECT_EQ(device->NextPacketTime(), std::nullopt);
    device->Plug(9);
    EXPECT_TRUE(device->IsPlugged());
    EXPECT_EQ(device->NextPacketTime(), std::nullopt);
    EXPECT_EQ(device->GetController().GetMode(), sim::Mode::Application);
    ASSERT_EQ(Write("V2;", 10), 10u);
    EXPECT_EQ(ReadText(), "Tarn\n");
}

TEST_F(AmplifierTest, TracesEveryCommandReplyAndRequestWithItsTime) {
    Make(Timing::Realistic);
    ASSERT_TRUE(Vendor(0x0280, 3));
    device->SetFaults(With([](Faults& f) { f.corruptByte = 1; }));
    ASSERT_EQ(Write(";V2;", 10), 11u);
    ASSERT_EQ(Write("u1;\x01\x02", 20), 21u); // the upload's reply follows its checksum
    ASSERT_EQ(Write("\xFF\xFF\xFF\xFF", 30), 31u);
    device->Unplug(40);
    device->Plug(50);
    const std::vector<TraceEntry> expected = {
        {3, Kind::VendorRequest, "0x0280"},
        {11, Kind::Command, ""},
        {11, Kind::Command, "V2"},
        {11, Kind::Reply,
         "\xAB"
         "arn_boot\n"},
        {31, Kind::Command, "u1"},
        {31, Kind::Reply, "!checksum\n"},
        {40, Kind::Unplugged, ""},
        {50, Kind::PluggedIn, ""},
    };
    EXPECT_EQ(device->Trace(), expected);
    EXPECT_EQ(device->TraceText(), "         3 ms  vendor request 0x0280\n"
                                   "        11 ms  > ;\n"
                                   "        11 ms  > V2;\n"
                                   "        11 ms  < \\xABarn_boot\\n\n"
                                   "        31 ms  > u1;\n"
                                   "        31 ms  < !checksum\\n\n"
                                   "        40 ms  unplugged\n"
                                   "        50 ms  plugged in\n");
}

TEST_F(AmplifierTest, RefusesACountingFaultWithACountOfZero) {
    Make(Timing::Instant);
    EXPECT_THROW(device->SetFaults(With([](Faults& f) { f.corruptByte = 0; })), std::invalid_argument);
    EXPECT_THROW(device->SetFaults(With([](Faults& f) { f.unplugAfterCommands = 0; })),
                 std::invalid_argument);
    EXPECT_THROW(device->SetFaults(With([](Faults& f) { f.unplugAfterBytes = 0; })), std::invalid_argument);
    EXPECT_THROW(device->SetFaults(With([](Faults& f) {
        f.powerCut = sim::PowerCut{0, 1};
    })),
                 std::invalid_argument);
    EXPECT_THROW(device->SetFaults(With([](Faults& f) {
        f.strayBytes = sim::StrayBytes{0, "5\n"};
    })),
                 std::invalid_argument);
    EXPECT_EQ(device->GetFaults(), Faults{});
}

} // namespace
