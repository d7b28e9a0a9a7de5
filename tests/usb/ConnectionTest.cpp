#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "models/Config_Tarn.h"
#include "models/Config_Vale.h"
#include "platform/base/PlatformClock.h"
#include "resources/firmware/FirmwareImages.h"
#include "support/usb/AmplifierFixture.h"
#include "usb/OpenCommCallback.h"

namespace {

using namespace CUsbController;
using usbtest::CommFixture;

// The dialog that holds one never owns it: nothing may delete a connection through this interface.
static_assert(std::is_abstract_v<OpenCommCallback> && !std::has_virtual_destructor_v<OpenCommCallback>);

const BaseConfig* const tarn = &Config_Tarn::instance;
const BaseConfig* const vale = &Config_Vale::instance;

class ConnectionTest : public CommFixture {
protected:
    // What the amplifier with this id was told: vendor requests as "0x0080", commands as themselves.
    std::vector<std::string> Traffic(platform::usb::SimUsbHost::DeviceId id, std::size_t mark = 0) {
        std::vector<std::string> traffic;
        host->Access(id, [&](sim::Amplifier& amplifier) {
            for (std::size_t index = mark; index < amplifier.Trace().size(); ++index) {
                const sim::TraceEntry& entry = amplifier.Trace()[index];
                if (entry.kind == sim::TraceEntry::Kind::Command ||
                    entry.kind == sim::TraceEntry::Kind::VendorRequest) {
                    traffic.push_back(entry.text);
                }
            }
        });
        return traffic;
    }

    // Plugs the amplifier in and opens it as OpenAnyAvailableDevice would, expecting it to be recognised.
    void Open(std::string_view description) {
        device = Plug(description).id;
        ASSERT_TRUE(comm.OpenAnyAvailableDevice());
    }
};

// Probing one amplifier: two drains, then "V2" and "V0".
const std::vector<std::string> identification{"", "", "V2", "V0"};

TEST_F(ConnectionTest, OpensTheFirstAmplifierThatAnswersAndNamesTheSilentOnesBeforeIt) {
    const auto silent = Plug("Tarn:silent");
    const auto answering = Plug("Vale");
    std::vector<std::wstring> names;
    const ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(comm.OpenAnyAvailableDevice(&names));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Tarn", L"Vale"}));
    EXPECT_EQ(comm.config, vale);
    ASSERT_NE(comm.link.device, nullptr);

    // The silent one: taken up and probed, sent to its bootloader and probed again, let go.
    EXPECT_EQ(Traffic(silent.id),
              (std::vector<std::string>{"0x0080", "", "", "", "V2", "0x0280", "", "", "", "V2", "0x0000"}));
    std::vector<std::string> expected{"0x0080", ""};
    expected.insert(expected.end(), identification.begin(), identification.end());
    EXPECT_EQ(Traffic(answering.id), expected);
    // Each probe of the silent one: two drains of 500 ms and two 5000 ms waits for "V2"; 50 ms after each
    // vendor request; then its receiver ends at once, its waiting read aborted rather than waited out.
    // The answering one: 50 ms and its two drains.
    const ULONGLONG protocol = 2 * (50 + 2 * 500 + 2 * 5000) + 50 + 2 * 500;
    EXPECT_GE(GetTickCount64() - start, protocol);
    EXPECT_LE(GetTickCount64() - start, protocol + 2);
}

TEST_F(ConnectionTest, AnAmplifierThatOnlyEchoesV2IsAskedFourTimesPerProbeAndLeftClosed) {
    device = Plug("Vale:echo-v2").id;
    std::vector<std::wstring> names;
    EXPECT_FALSE(comm.OpenAnyAvailableDevice(&names));
    EXPECT_EQ(names, std::vector<std::wstring>{L"Vale"});
    EXPECT_EQ(comm.link.device, nullptr);
    EXPECT_EQ(comm.config, nullptr);
    std::vector<std::string> probe{""};
    for (int attempt = 0; attempt < 4; ++attempt) {
        probe.insert(probe.end(), {"", "", "V2"});
    }
    std::vector<std::string> expected{"0x0080"};
    expected.insert(expected.end(), probe.begin(), probe.end());
    expected.push_back("0x0280");
    expected.insert(expected.end(), probe.begin(), probe.end());
    // Given up, then closed.
    expected.insert(expected.end(), {"0x0000", "0x0000"});
    EXPECT_EQ(Traffic(device), expected);
}

TEST_F(ConnectionTest, AnEmptyIdentificationIsNeverTaken) {
    device = host->Plug(usbtest::TarnWithTexts("", "v2.02")).id;
    std::wstring status;
    ASSERT_TRUE(comm.link.Open(0, status));
    comm.StartReceiver();
    const std::size_t mark = Mark();
    EXPECT_FALSE(comm.Identify(expectEither));
    EXPECT_EQ(comm.config, nullptr);
    EXPECT_EQ(CommandsSince(mark), (std::vector<std::string>{"", "", "V2"}));
}

TEST_F(ConnectionTest, AnApplicationThatMustRunHasToGiveItsNameExactly) {
    // Either mode takes any reply from an amplifier of Tarn's release number as Tarn's application.
    device = host->Plug(usbtest::TarnWithTexts("tARN", "v2.02")).id;
    ASSERT_TRUE(comm.OpenAnyAvailableDevice());
    EXPECT_EQ(comm.config, tarn);
    EXPECT_FALSE(comm.Identify(expectApplication));
    EXPECT_TRUE(comm.Identify(expectEither));
}

TEST_F(ConnectionTest, ClassifiesAnIdentificationByTheAmplifiersReleaseNumber) {
    struct Case {
        const char* description;
        std::string ident;
        int expected;
        int result;
        const BaseConfig* config;
    };
    const Case cases[] = {
        {"Tarn", "Tarn_boot", expectBootloader, classifiedBootloader, tarn},
        {"Tarn", "Tarn_boot", expectEither, classifiedBootloader, tarn},
        {"Tarn", "Tarn", expectApplication, classifiedApplication, tarn},
        {"Tarn", "Tarn", expectBootloader, classifiedApplication, tarn},
        {"Tarn", "anything", expectEither, classifiedApplication, tarn},
        {"Tarn", "TARN_BOOT", expectBootloader, classifiedApplication, tarn},
        {"Tarn", "tarn", expectApplication, classifiedNone, nullptr},
        {"Tarn", "Vale_boot", expectApplication, classifiedNone, nullptr},
        {"Vale", "Tarn_boot", expectEither, classifiedApplication, vale},
        {"Vale", "Vale_boot", expectBootloader, classifiedBootloader, vale},
        {"Tarn:release=0x0115", "Tarn_boot", expectEither, classifiedNone, nullptr},
        {"Tarn:release=0xFFFF", "Tarn_boot", expectEither, classifiedNone, nullptr},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.description) + " answering \"" + item.ident + "\"");
        device = Plug(item.description).id;
        std::wstring status;
        ASSERT_TRUE(comm.link.Open(0, status));
        comm.config = nullptr;
        EXPECT_EQ(comm.Classify(item.ident, item.expected), item.result);
        EXPECT_EQ(comm.config, item.config);
        comm.Close();
        host->Unplug(device);
    }
}

TEST_F(ConnectionTest, AModelAlreadyRecognisedIsTriedFirstAndKeptWhenNothingFits) {
    device = Plug("Tarn:release=0x0115").id;
    std::wstring status;
    ASSERT_TRUE(comm.link.Open(0, status));
    comm.config = vale;
    EXPECT_EQ(comm.Classify("Vale_boot", expectBootloader), classifiedNone);
    EXPECT_EQ(comm.config, vale);
    EXPECT_EQ(comm.FindConfigByRevision(), nullptr);
}

TEST_F(ConnectionTest, CountsAmplifiersInUseUnrecognisedAndRecognisedWithoutACommand) {
    const auto busy = Plug("Tarn:busy");
    const auto unknown = Plug("Vale:release=0x0115");
    const auto good = Plug("Vale");
    DWORD total = 0, inUse = 0, unrecognized = 0, recognized = 0;
    EXPECT_TRUE(comm.CountDevices(total, inUse, unrecognized, recognized));
    EXPECT_EQ((std::vector<DWORD>{total, inUse, unrecognized, recognized}), (std::vector<DWORD>{3, 1, 1, 1}));
    EXPECT_EQ(comm.link.device, nullptr);
    for (const auto id : {busy.id, unknown.id, good.id}) {
        for (const std::string& item : Traffic(id)) {
            EXPECT_EQ(item, "0x0000") << "only the release when closed";
        }
    }

    host->Unplug(unknown.id);
    host->Unplug(good.id);
    EXPECT_FALSE(comm.CountDevices(total, inUse, unrecognized, recognized));
    EXPECT_EQ((std::vector<DWORD>{total, inUse, unrecognized, recognized}), (std::vector<DWORD>{1, 1, 0, 0}));
}

TEST_F(ConnectionTest, SwitchesBetweenApplicationAndBootloaderBehindTheSameConnection) {
    Open("Tarn"); // the older firmware, running
    std::size_t mark = Mark();
    ASSERT_TRUE(comm.EnterFlashMode());
    EXPECT_EQ(comm.selection.mode, ModeFlash);
    std::vector<std::string> expected{"b"};
    expected.insert(expected.end(), identification.begin(), identification.end());
    EXPECT_EQ(CommandsSince(mark), expected);

    mark = Mark();
    EXPECT_TRUE(comm.EnterFlashMode());
    EXPECT_EQ(CommandsSince(mark), std::vector<std::string>{}) << "already there";

    mark = Mark();
    ASSERT_TRUE(comm.BootApplication());
    EXPECT_EQ(comm.selection.mode, ModeApplication);
    expected = identification;
    expected.push_back("B");
    expected.insert(expected.end(), identification.begin(), identification.end());
    EXPECT_EQ(CommandsSince(mark), expected);
}

TEST_F(ConnectionTest, BootApplicationOnARunningApplicationOnlyIdentifiesIt) {
    Open("Vale");
    const std::size_t mark = Mark();
    ASSERT_TRUE(comm.BootApplication());
    EXPECT_EQ(CommandsSince(mark), identification);
}

TEST_F(ConnectionTest, AFailedBootApplicationLeavesTheModeAsItWas) {
    Open("Tarn:blank"); // no application to start
    comm.selection.mode = ModeFlash;
    const SelectionCache before = comm.selection;
    std::size_t mark = Mark();
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(comm.BootApplication());
    EXPECT_EQ(comm.selection, before);
    // Refused "B" still answers a line: no vendor requests before the second identification, three pauses
    // of 500 ms and the requests 0x0000 and 0x0080 before the third.
    std::vector<std::string> expected = identification;
    expected.push_back("B");
    expected.insert(expected.end(), identification.begin(), identification.end());
    expected.insert(expected.end(), {"0x0000", "0x0080"});
    expected.insert(expected.end(), identification.begin(), identification.end());
    EXPECT_EQ(Traffic(device, mark), expected);
    EXPECT_EQ(GetTickCount64() - start, 3 * 2 * 500 + 3 * 500);

    mark = Mark();
    EXPECT_FALSE(comm.BootApplication());
    EXPECT_NE(CommandsSince(mark), std::vector<std::string>{}) << "the next call tries again";
}

// The amplifier starts again at block 0, page 0, word 0 whenever it restarts: a selection the cache kept
// across a switch of mode would let the next selection of that region send nothing and the page buffer load
// page 0, with every checksum agreeing.
TEST_F(ConnectionTest, ASwitchOfModeForgetsTheSelectedBlockPageAndOffset) {
    Open("Vale:1.02");
    const CUsbController::MemoryRegion codePage1{512, 0, sim::Model::Vale().firstCodePage + 1, 0};
    ASSERT_TRUE(comm.EnterFlashMode());
    ASSERT_TRUE(comm.SelectRegion(codePage1));
    const SelectionCache selected = comm.selection;

    ASSERT_TRUE(comm.BootApplication());
    SelectionCache expected = selected;
    expected.block = expected.page = expected.wordOffset = unsetValue;
    expected.mode = ModeApplication;
    EXPECT_EQ(comm.selection, expected);

    ASSERT_TRUE(comm.EnterFlashMode());
    const std::size_t mark = Mark();
    ASSERT_TRUE(comm.SelectRegion(codePage1));
    EXPECT_EQ(CommandsSince(mark),
              (std::vector<std::string>{"H0", "h", "G3", "G4", "G2", "S21", "s", "A0", "a"}));
    std::vector<BYTE> page(codePage1.length);
    ASSERT_TRUE(comm.DownloadBlock(page.data(), codePage1));
    const std::span<const std::uint8_t> image = resources::FindFirmwareRelease("Vale", "1.02")->images.code;
    EXPECT_TRUE(std::ranges::equal(page, image.subspan(codePage1.length, codePage1.length)));
}

// A switch that fails may still have restarted the amplifier ("b", the requests 0x0280, the reattaches):
// the mode is as it was, the selection forgotten.
TEST_F(ConnectionTest, AFailedSwitchOfModeKeepsTheModeAndForgetsTheSelection) {
    Open("Tarn:blank"); // no application to start
    ASSERT_TRUE(comm.EnterFlashMode());
    ASSERT_TRUE(comm.SelectRegion({256, 0, sim::Model::Tarn().firstCodePage, 0}));
    SelectionCache expected = comm.selection;
    expected.block = expected.page = expected.wordOffset = unsetValue;

    EXPECT_FALSE(comm.BootApplication());
    EXPECT_EQ(comm.selection, expected);
}

TEST_F(ConnectionTest, ReadsTheFirmwareVersionInTheCurrentNumbering) {
    struct Case {
        const char* description;
        FirmwareVersion version;
    };
    const Case cases[] = {
        {"Tarn:2.01", {.major = 2, .minor = 1}},
        {"Vale:1.02", {.major = 1, .minor = 2}}, // reports v0.44
        {"Vale:1.03", {.major = 1, .minor = 3}}, // reports v0.48
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.description);
        device = Plug(item.description).id;
        ASSERT_TRUE(comm.OpenAnyAvailableDevice());
        FirmwareVersion version{};
        EXPECT_TRUE(comm.ReadFirmwareVersion(version));
        EXPECT_EQ(version, item.version);
        comm.Close();
        host->Unplug(device);
    }
}

TEST_F(ConnectionTest, ClosingTellsTheAmplifierOnceAndKeepsTheModelAndCache) {
    Open("Vale");
    comm.Close();
    comm.Close();
    const std::vector<std::string> traffic = Traffic(device);
    EXPECT_EQ(std::count(traffic.begin(), traffic.end(), "0x0000"), 1);
    EXPECT_EQ(comm.link.device, nullptr);
    EXPECT_EQ(comm.config, vale);
}

} // namespace
