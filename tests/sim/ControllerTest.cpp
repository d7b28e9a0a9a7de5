#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/BlockChecksum.h"
#include "sim/Controller.h"
#include "support/WireBytes.h"

namespace {

using sim::Mode;
using sim::Model;

std::string Text(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes Pattern(std::size_t length, std::uint8_t seed) {
    Bytes bytes(length);
    for (std::size_t index = 0; index < length; ++index) {
        bytes[index] = static_cast<std::uint8_t>(index * 31 + index / 512 + seed);
    }
    return bytes;
}

// A code image as the product data lay it out: the name in bytes 4-19, the version text in 20-35.
Bytes CodeImage(const Model& model, std::string_view version, std::uint8_t seed) {
    Bytes code = Pattern(model.CodeBytes(), seed);
    std::fill(code.begin() + 4, code.begin() + 36, 0);
    std::ranges::copy(model.appName, code.begin() + 4);
    std::ranges::copy(version, code.begin() + 20);
    return code;
}

Bytes BootData(const Model& model, std::span<const std::uint8_t> code) {
    Bytes boot(model.bootWords * 2u, 0x5A);
    const Bytes fields[] = {Bytes{'A', 'M', 'P', 'B'},
                            LittleEndian32(static_cast<std::uint32_t>(code.size())),
                            LittleEndian32(sim::BlockChecksum(code))};
    auto position = boot.begin();
    for (const Bytes& field : fields) {
        position = std::ranges::copy(field, position).out;
    }
    return boot;
}

// A customization page as the installer writes it: the index in its first word, sealed.
Bytes CustomizationPage(const Model& model, std::uint16_t index) {
    Bytes page = Pattern(model.customizationWords * 2u, 0xC3);
    page[0] = static_cast<std::uint8_t>(index);
    page[1] = static_cast<std::uint8_t>(index >> 8);
    const Bytes seal = LittleEndian32(sim::BlockChecksum(std::span(page).first(page.size() - 4)));
    std::ranges::copy(seal, page.end() - 4);
    return page;
}

// Header, data and checksum of an upload, as the installer writes them.
std::string Upload(std::span<const std::uint8_t> data, std::uint32_t checksum) {
    return "u" + Hex(static_cast<std::uint32_t>(data.size() / 2)) + ";" + Text(data) +
           Text(LittleEndian32(checksum));
}

std::string Upload(std::span<const std::uint8_t> data) {
    return Upload(data, sim::BlockChecksum(data));
}

// Puts bytes at a page and byte offset the way the installer programs a region.
std::string ProgramRegion(std::uint32_t page, std::uint32_t byteOffset, std::span<const std::uint8_t> data,
                          std::uint32_t pageBytes) {
    const bool partial = byteOffset != 0 || data.size() != pageBytes;
    return "S" + Hex(page) + ";" + (partial ? "M;" : "") + "A" + Hex(byteOffset / 2) + ";" + Upload(data) +
           "m;";
}

std::string Commit(const Model& model) {
    return model.bootWords == model.wordsPerPage ? "c;" : "c" + Hex(model.bootWords) + ";";
}

// Installs code over what the device holds: one step per code page, the customization page, the boot data
// and their commit.
std::vector<std::string> UpdateSteps(const Model& model, std::span<const std::uint8_t> code,
                                     std::span<const std::uint8_t> customization) {
    std::vector<std::string> steps;
    for (std::uint32_t index = 0; index < model.codePages; ++index) {
        steps.push_back(ProgramRegion(model.firstCodePage + index, 0,
                                      code.subspan(index * model.PageBytes(), model.PageBytes()),
                                      model.PageBytes()));
    }
    steps.push_back(ProgramRegion(model.customizationPage, 0, customization, model.PageBytes()));
    steps.push_back(
        ProgramRegion(model.bootPage, model.bootWordOffset * 2, BootData(model, code), model.PageBytes()));
    steps.push_back(Commit(model));
    return steps;
}

class ControllerTest : public ::testing::Test {
protected:
    void Make(const Model& model, std::span<const std::uint8_t> code, std::span<const std::uint8_t> boot,
              std::uint16_t customization = 3) {
        const Bytes page = CustomizationPage(model, customization);
        device.emplace(model, code, boot, page);
    }

    // A device in the field with the older firmware of its model.
    void MakeWithOldFirmware(const Model& model) {
        oldCode = CodeImage(model, &model == &Model::Tarn() ? "v2.01" : "v0.44", 1);
        Make(model, oldCode, BootData(model, oldCode));
    }

    void MakeInBootloader(const Model& model) {
        MakeWithOldFirmware(model);
        ASSERT_EQ(Send("b;"), "\n");
        ASSERT_EQ(device->GetMode(), Mode::Bootloader);
    }

    std::vector<sim::Exchange> Exchanges(std::string_view bytes) {
        const Bytes raw(bytes.begin(), bytes.end());
        return device->Receive(raw);
    }

    // Every reply byte the bytes bring, in order.
    std::string Send(std::string_view bytes) {
        std::string replies;
        for (const sim::Exchange& exchange : Exchanges(bytes)) {
            replies += Text(exchange.reply.bytes);
        }
        return replies;
    }

    Bytes FlashBytes(std::uint32_t page, std::size_t offset, std::size_t length) const {
        return device->GetFlash().ReadBytes(page, offset, length);
    }

    std::optional<sim::Controller> device;
    Bytes oldCode;
};

struct ReplyCase {
    const Model& model;
    Mode mode;
    std::string_view command;
    std::string_view reply;
};

TEST_F(ControllerTest, AnswersEachCommandAsItsModeKnowsIt) {
    const Model& tarn = Model::Tarn();
    const Model& vale = Model::Vale();
    const ReplyCase cases[] = {
        {tarn, Mode::Application, "V2", "Tarn\n"},
        {tarn, Mode::Application, "V0", "v2.01\n"},
        {tarn, Mode::Application, "R", "3\n"},
        {tarn, Mode::Application, "t1", "\n"},
        {tarn, Mode::Application, "t0", "\n"},
        {tarn, Mode::Application, "B", "\n"},
        {tarn, Mode::Application, "", ""},
        {tarn, Mode::Application, "G0", "!unknown command\n"},
        {tarn, Mode::Application, "M", "!unknown command\n"},
        {tarn, Mode::Application, "m", "!unknown command\n"},
        {tarn, Mode::Application, "c10", "!unknown command\n"},
        {tarn, Mode::Application, "t4", "!unknown command\n"},
        {tarn, Mode::Application, "V3", "!unknown command\n"},
        {tarn, Mode::Bootloader, "V2", "Tarn_boot\n"},
        {tarn, Mode::Bootloader, "V0", "\n"},
        {tarn, Mode::Bootloader, "R", "3\n"},
        {tarn, Mode::Bootloader, "G0", "1\n"},
        {tarn, Mode::Bootloader, "G2", "20\n"},
        {tarn, Mode::Bootloader, "G3", "100\n"},
        {tarn, Mode::Bootloader, "G4", "10\n"},
        {tarn, Mode::Bootloader, "G1", "!unknown command\n"},
        {tarn, Mode::Bootloader, "h", "0\n"},
        {tarn, Mode::Bootloader, "s", "0\n"},
        {tarn, Mode::Bootloader, "a", "0\n"},
        {tarn, Mode::Bootloader, "M", "\n"},
        {tarn, Mode::Bootloader, "b", "\n"},
        {tarn, Mode::Bootloader, "", ""},
        {tarn, Mode::Bootloader, "t1", "!unknown command\n"},
        {tarn, Mode::Bootloader, "w", "!unknown command\n"},
        {vale, Mode::Application, "V2", "Vale\n"},
        {vale, Mode::Application, "V0", "v0.44\n"},
        {vale, Mode::Application, "R", "3\n"},
        {vale, Mode::Bootloader, "V2", "Vale_boot\n"},
        {vale, Mode::Bootloader, "G2", "80\n"},
        {vale, Mode::Bootloader, "G3", "100\n"},
        {vale, Mode::Bootloader, "G4", "10\n"},
    };
    for (const ReplyCase& each : cases) {
        SCOPED_TRACE(std::string(each.model.appName) + " \"" + std::string(each.command) + "\"");
        MakeWithOldFirmware(each.model);
        ASSERT_EQ(device->GetMode(), Mode::Application);
        if (each.mode == Mode::Bootloader) {
            ASSERT_EQ(Send("b;"), "\n");
        }
        const std::vector<sim::Exchange> exchanges = Exchanges(std::string(each.command) + ";");
        ASSERT_EQ(exchanges.size(), 1u);
        EXPECT_EQ(exchanges[0].command, each.command);
        EXPECT_EQ(Text(exchanges[0].reply.bytes), each.reply);
        EXPECT_EQ(exchanges[0].reply.busyMilliseconds, 0u);
        EXPECT_EQ(device->GetMode(), each.mode);
    }
}

TEST_F(ControllerTest, KeepsTheSelectionWithinTheBlockAndReadsItBack) {
    MakeInBootloader(Model::Tarn());
    const std::pair<std::string_view, std::string_view> steps[] = {
        {"S1F", "\n"},
        {"AF0", "\n"},
        {"s", "1F\n"},
        {"a", "F0\n"},
        {"S20", "!out of range\n"},
        {"A100", "!out of range\n"},
        {"H1", "!out of range\n"},
        {"h", "0\n"},
        {"s", "1F\n"},
        {"a", "F0\n"},
        {"S1e", "\n"},
        {"s", "1E\n"},
        {"a", "F0\n"}, // "S" leaves the word offset alone
        {"H0", "\n"},
        {"s", "0\n"},
        {"a", "0\n"}, // "H" starts the block at its first word
    };
    for (const auto& [command, reply] : steps) {
        EXPECT_EQ(Send(std::string(command) + ";"), reply) << command;
    }
}

TEST_F(ControllerTest, LoadsAPageAndSendsAnyRegionOfItWithItsChecksum) {
    MakeInBootloader(Model::Tarn());
    const Bytes page = FlashBytes(16, 0, 512);
    ASSERT_EQ(Bytes(page.begin(), page.begin() + 512), Bytes(oldCode.begin(), oldCode.begin() + 512));
    ASSERT_EQ(Send("S10;M;"), "\n\n");

    const std::uint32_t whole = sim::BlockChecksum(page);
    EXPECT_EQ(Send("U;"), "\n" + Text(page) + Text(LittleEndian32(whole)));
    EXPECT_EQ(Send("D;"), Hex(whole) + "\n");
    EXPECT_EQ(Send("D100;"), Hex(whole) + "\n");

    // 112 words from word 128, as the third region of page 30 would be read.
    const std::span<const std::uint8_t> region = std::span(page).subspan(256, 224);
    EXPECT_EQ(Send("A80;U70;"), "\n\n" + Text(region) + Text(LittleEndian32(sim::BlockChecksum(region))));
    EXPECT_EQ(Send("D70;"), Hex(sim::BlockChecksum(region)) + "\n");
    EXPECT_EQ(Send("D;"), Hex(sim::BlockChecksum(std::span(page).subspan(256))) + "\n");
    EXPECT_EQ(Send("D81;"), "!out of range\n");
    EXPECT_EQ(Send("U81;"), "!out of range\n");
}

TEST_F(ControllerTest, TakesUploadedDataOnlyWithTheirChecksum) {
    MakeInBootloader(Model::Tarn());
    const Bytes data = Pattern(8, 0x40);
    const Bytes other = Pattern(8, 0x41);
    ASSERT_EQ(Send("S10;M;A80;"), "\n\n\n");
    EXPECT_EQ(Send(Upload(data)), "\n");
    EXPECT_EQ(Send("D4;"), Hex(sim::BlockChecksum(data)) + "\n");

    EXPECT_EQ(Send(Upload(other, sim::BlockChecksum(other) ^ 1)), "!checksum\n");
    EXPECT_EQ(Send("U4;"), "\n" + Text(data) + Text(LittleEndian32(sim::BlockChecksum(data))));
    // Only the buffer changed: flash still holds the code.
    EXPECT_EQ(FlashBytes(16, 256, 8), Bytes(oldCode.begin() + 256, oldCode.begin() + 264));
}

TEST_F(ControllerTest, TakesInAndDropsAnUploadLargerThanTheRestOfThePage) {
    MakeInBootloader(Model::Tarn());
    ASSERT_EQ(Send("S1E;M;AF0;"), "\n\n\n");
    const std::string before = Send("U;");
    // 17 words where 16 are left; the data hold what would be commands if they were read as such.
    Bytes data = Pattern(34, 0x22);
    std::ranges::copy(std::string_view("H1;m;b;"), data.begin());
    const std::vector<sim::Exchange> exchanges = Exchanges(Upload(data));
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].command, "u11");
    EXPECT_EQ(Text(exchanges[0].reply.bytes), "!out of range\n");
    EXPECT_EQ(Send("U;"), before);
    EXPECT_EQ(Send("h;s;a;"), "0\n1E\nF0\n");
    EXPECT_EQ(device->GetMode(), Mode::Bootloader);
}

TEST_F(ControllerTest, ProgramsTheBufferIntoTheSelectedPage) {
    const Model& vale = Model::Vale();
    MakeInBootloader(vale);
    const Bytes data = Pattern(512, 0x77);
    ASSERT_EQ(Send("S20;" + Upload(data)), "\n\n");
    const std::vector<sim::Exchange> exchanges = Exchanges("m;");
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(Text(exchanges[0].reply.bytes), "\n");
    EXPECT_EQ(exchanges[0].reply.busyMilliseconds, vale.pageEraseMilliseconds + vale.pageProgramMilliseconds);
    EXPECT_EQ(FlashBytes(32, 0, 512), data);
    EXPECT_EQ(FlashBytes(33, 0, 512), Bytes(oldCode.begin() + 512, oldCode.begin() + 1024));

    // Read back through another page's load.
    ASSERT_EQ(Send("S21;M;S20;M;"), "\n\n\n\n");
    EXPECT_EQ(Send("U;"), "\n" + Text(data) + Text(LittleEndian32(sim::BlockChecksum(data))));
}

TEST_F(ControllerTest, PartialRegionOfTarnPage30KeepsTheRestOfThePage) {
    MakeInBootloader(Model::Tarn());
    const Bytes before = FlashBytes(30, 0, 512);
    const Bytes boot = BootData(Model::Tarn(), Pattern(7168, 9));
    ASSERT_EQ(Send(ProgramRegion(30, 480, boot, 512)), "\n\n\n\n\n");
    EXPECT_EQ(FlashBytes(30, 0, 480), Bytes(before.begin(), before.begin() + 480));
    EXPECT_EQ(FlashBytes(30, 480, 32), boot);
    EXPECT_EQ(Send("R;"), "3\n");
}

TEST_F(ControllerTest, RefusesToProgramTheBootloadersOwnPages) {
    MakeInBootloader(Model::Tarn());
    const Bytes before = FlashBytes(0, 0, 16 * 512);
    ASSERT_EQ(Send("S0;" + Upload(Pattern(512, 1))), "\n\n");
    EXPECT_EQ(Send("m;SF;m;"), "!protected page\n\n!protected page\n");
    EXPECT_EQ(FlashBytes(0, 0, 16 * 512), before);
}

struct StartCase {
    std::string_view name;
    bool withCode;
    bool bootDataOfThatCode;
    bool withBootData;
    Mode mode;
};

TEST_F(ControllerTest, StartsTheApplicationOnlyFromBootDataThatMatchTheCode) {
    const StartCase cases[] = {
        {"matching", true, true, true, Mode::Application},
        {"blank", false, false, false, Mode::Bootloader},
        {"code without boot data", true, false, false, Mode::Bootloader},
        {"boot data of other code", true, false, true, Mode::Bootloader},
        {"boot data without code", false, true, true, Mode::Bootloader},
    };
    for (const Model* model : {&Model::Tarn(), &Model::Vale()}) {
        const Bytes code = CodeImage(*model, "v9.99", 5);
        for (const StartCase& each : cases) {
            SCOPED_TRACE(std::string(model->appName) + ": " + std::string(each.name));
            const Bytes boot =
                each.withBootData ? BootData(*model, each.bootDataOfThatCode ? code : oldCode) : Bytes{};
            Make(*model,
                 each.withCode ? std::span<const std::uint8_t>(code) : std::span<const std::uint8_t>(), boot);
            EXPECT_EQ(device->GetMode(), each.mode);
            ASSERT_EQ(Send("b;"), "\n");
            if (each.mode == Mode::Application) {
                EXPECT_EQ(Send("B;V2;V0;"), "\n" + std::string(model->appName) + "\nv9.99\n");
            } else {
                EXPECT_EQ(Send("B;V2;"), "!no application\n" + std::string(model->bootName) + "\n");
            }
        }
    }
}

// Power fails after each step of an update; the device then starts in its old application until the code
// changes, in its bootloader from then until the commit, and in the new application after it.
TEST_F(ControllerTest, AnUpdateInterruptedAnywhereStartsTheBootloaderOrTheOldApplication) {
    for (const Model* model : {&Model::Tarn(), &Model::Vale()}) {
        MakeWithOldFirmware(*model);
        Bytes newCode = oldCode;
        const std::uint32_t changedPage = 2;
        newCode[changedPage * model->PageBytes() + 7] ^= 0x80;
        const std::vector<std::string> steps = UpdateSteps(*model, newCode, CustomizationPage(*model, 5));
        for (std::size_t done = 0; done <= steps.size(); ++done) {
            SCOPED_TRACE(std::string(model->appName) + ", steps done: " + std::to_string(done));
            MakeWithOldFirmware(*model);
            ASSERT_EQ(Send("b;"), "\n");
            for (std::size_t step = 0; step < done; ++step) {
                const std::string reply = Send(steps[step]);
                ASSERT_EQ(reply.find('!'), std::string::npos) << reply;
            }
            device->PowerUp();
            const bool oldCodeIntact = done <= changedPage;
            EXPECT_EQ(device->GetMode(),
                      oldCodeIntact || done == steps.size() ? Mode::Application : Mode::Bootloader);
            EXPECT_EQ(device->HoldsCommittedFirmware(), device->GetMode() == Mode::Application);
            if (device->GetMode() == Mode::Application) {
                const bool newCustomization = done >= model->codePages + 1;
                EXPECT_EQ(Send("R;"), newCustomization ? "5\n" : "3\n");
            }
        }
    }
}

TEST_F(ControllerTest, CommitsOnlyBootDataThatMatchTheCode) {
    const Model& tarn = Model::Tarn();
    MakeInBootloader(tarn);
    const Bytes foreignBoot = BootData(tarn, Pattern(tarn.CodeBytes(), 77));
    const std::string written = ProgramRegion(tarn.bootPage, tarn.bootWordOffset * 2, foreignBoot, 512);
    ASSERT_EQ(Send(written), "\n\n\n\n\n");
    EXPECT_EQ(Send("c10;B;"), "!boot data\n!no application\n");

    // New code with its boot data, but the commit names another region.
    const Bytes newCode = CodeImage(tarn, "v2.02", 1);
    ASSERT_EQ(Send(ProgramRegion(tarn.firstCodePage, 0, std::span(newCode).first(512), 512)), "\n\n\n\n");
    const Bytes boot = BootData(tarn, newCode);
    ASSERT_EQ(Send(ProgramRegion(tarn.bootPage, tarn.bootWordOffset * 2, boot, 512)), "\n\n\n\n\n");
    EXPECT_EQ(Send("cF;"), "!boot data\n");
    EXPECT_EQ(Send("S10;c10;"), "\n!boot data\n");
    EXPECT_EQ(Send("B;"), "!no application\n");

    const std::vector<sim::Exchange> commit = Exchanges("S1E;c10;");
    ASSERT_EQ(commit.size(), 2u);
    EXPECT_EQ(Text(commit[1].reply.bytes), "\n");
    EXPECT_EQ(commit[1].reply.busyMilliseconds, tarn.pageEraseMilliseconds + tarn.pageProgramMilliseconds);
    EXPECT_EQ(Send("B;V0;"), "\nv2.02\n");
}

struct PageCutCase {
    std::uint32_t steps;
    std::size_t newWords; // from word 0; nothing at all erased when the page is as before
    bool erased;
};

// The cut strikes the second flash operation from the moment it is armed: a refused "m" is none.
TEST_F(ControllerTest, APowerCutInsideAPageWriteLeavesThePageAsFarAsItGot) {
    const Model& vale = Model::Vale();
    const std::uint32_t words = vale.wordsPerPage;
    const PageCutCase cases[] = {
        {0, 0, false},
        {1, 0, true},
        {2, 1, true},
        {words / 2 + 1, words / 2, true},
        {words, words - 1, true},
        {words + 1, words, true},
        {UINT32_MAX, words, true},
    };
    const Bytes data = Pattern(vale.PageBytes(), 9);
    for (const PageCutCase& each : cases) {
        SCOPED_TRACE("steps " + std::to_string(each.steps));
        MakeInBootloader(vale);
        const std::uint32_t target = vale.firstCodePage + 4;
        const Bytes before = FlashBytes(target, 0, vale.PageBytes());
        device->ArmPowerCut(sim::PowerCut{2, each.steps});
        ASSERT_EQ(Send("S0;m;"), "\n!protected page\n");
        ASSERT_EQ(Send(ProgramRegion(target - 1, 0, data, vale.PageBytes())), "\n\n\n\n");

        const std::vector<sim::Exchange> cut =
            Exchanges(ProgramRegion(target, 0, data, vale.PageBytes()) + "V2;");
        ASSERT_FALSE(cut.empty());
        EXPECT_EQ(cut.back().command, "m");
        EXPECT_TRUE(cut.back().powerLost);
        EXPECT_TRUE(cut.back().reply.bytes.empty());
        EXPECT_FALSE(device->IsPowered());
        EXPECT_TRUE(Exchanges("V2;").empty()) << "a controller without power took a command";
        EXPECT_FALSE(device->VendorRequest(0x0280));

        Bytes expected = each.erased ? Bytes(vale.PageBytes(), 0xFF) : before;
        std::copy_n(data.begin(), each.newWords * 2, expected.begin());
        EXPECT_EQ(FlashBytes(target, 0, vale.PageBytes()), expected);
        device->PowerUp();
        EXPECT_TRUE(device->IsPowered());
    }
}

// The record names the new boot data only once both its words are programmed.
TEST_F(ControllerTest, APowerCutInsideTheCommitStartsTheNewApplicationOnlyFromAWholeRecord) {
    for (const Model* model : {&Model::Tarn(), &Model::Vale()}) {
        for (const std::uint32_t steps : {0u, 1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(model->appName) + ", steps " + std::to_string(steps));
            MakeInBootloader(*model);
            const Bytes newCode = CodeImage(*model, "v9.99", 5);
            std::vector<std::string> update = UpdateSteps(*model, newCode, CustomizationPage(*model, 3));
            const std::string commit = update.back();
            update.pop_back();
            for (const std::string& step : update) {
                ASSERT_EQ(Send(step).find('!'), std::string::npos);
            }
            device->ArmPowerCut(sim::PowerCut{1, steps});
            EXPECT_EQ(Send(commit), "");
            device->PowerUp();
            EXPECT_EQ(device->GetMode(), steps == 3 ? Mode::Application : Mode::Bootloader);
        }
    }
}

// A reinstall of the same code that changes the customization: the application keeps running, and the
// page it finds decides what it answers.
TEST_F(ControllerTest, TheApplicationUsesTheCustomizationPageOnlyWhileItsSealHolds) {
    const Model& vale = Model::Vale();
    const Bytes page = CustomizationPage(vale, 5);
    const struct {
        std::uint32_t steps;
        std::string_view application;
        std::string_view bootloader;
    } cases[] = {
        {1, "!no customization\n", "FFFF\n"},
        {2, "!no customization\n", "5\n"},
        {vale.wordsPerPage + 1, "5\n", "5\n"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE("steps " + std::to_string(each.steps));
        MakeInBootloader(vale);
        device->ArmPowerCut(sim::PowerCut{1, each.steps});
        // "S", "A" and the upload are answered, "m" never.
        EXPECT_EQ(Send(ProgramRegion(vale.customizationPage, 0, page, vale.PageBytes())), "\n\n\n");
        device->PowerUp();
        ASSERT_EQ(device->GetMode(), Mode::Application);
        EXPECT_EQ(Send("R;"), each.application);
        EXPECT_EQ(Send("b;R;"), "\n" + std::string(each.bootloader));
    }
}

TEST_F(ControllerTest, AnswersTheSameWhereverTheBytesAreSplit) {
    const Model& vale = Model::Vale();
    const std::string session = "b;V2;;H0;h;G3;G4;G2;" + [&] {
        std::string all;
        for (const std::string& step :
             UpdateSteps(vale, CodeImage(vale, "v0.48", 2), CustomizationPage(vale, 1))) {
            all += step;
        }
        return all;
    }() + "B;V0;R;";
    MakeWithOldFirmware(vale);
    const std::string whole = Send(session);
    const Bytes flashAfterWhole = FlashBytes(0, 0, 128 * 512);
    EXPECT_TRUE(whole.ends_with("\n\nv0.48\n1\n")) << whole.substr(whole.size() - 20);

    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{509}}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        MakeWithOldFirmware(vale);
        std::string replies;
        for (std::size_t start = 0; start < session.size(); start += piece) {
            replies += Send(std::string_view(session).substr(start, piece));
        }
        EXPECT_EQ(replies, whole);
        EXPECT_EQ(FlashBytes(0, 0, 128 * 512), flashAfterWhole);
    }
}

TEST_F(ControllerTest, AnswersMalformedCommandsWithAnErrorAndChangesNothing) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Q;", "!unknown command\n"},
        {"S1G;", "!syntax\n"},
        {"S123456789;", "!syntax\n"},
        {"S;", "!syntax\n"},
        {"h5;", "!syntax\n"},
        {"mm;", "!syntax\n"},
        {"G;", "!syntax\n"},
        {"u;", "!syntax\n"},
        {"uXY;", "!syntax\n"},
        // Counts above a page are refused at once, so what follows is a command again.
        {"uFFFFFFFF;V2;", "!out of range\nTarn_boot\n"},
        {"u101;V2;", "!out of range\nTarn_boot\n"},
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA;", "!syntax\n"},
        {std::string_view("\0\r\n;", 4), "!syntax\n"},
        {";;", ""},
    };
    for (const auto& [bytes, reply] : cases) {
        SCOPED_TRACE(std::string(bytes));
        MakeInBootloader(Model::Tarn());
        ASSERT_EQ(Send("S1E;A80;M;"), "\n\n\n");
        const Bytes flashBefore = FlashBytes(0, 0, 32 * 512);
        const std::string bufferBefore = Send("U;");
        EXPECT_EQ(Send(bytes), reply);
        EXPECT_EQ(Send("h;s;a;"), "0\n1E\n80\n");
        EXPECT_EQ(Send("U;"), bufferBefore);
        EXPECT_EQ(FlashBytes(0, 0, 32 * 512), flashBefore);
    }
}

TEST_F(ControllerTest, VendorRequestsRestartInputOrTheBootloader) {
    MakeWithOldFirmware(Model::Tarn());
    EXPECT_FALSE(device->VendorRequest(0x1234));
    EXPECT_EQ(Send("V2"), "");
    EXPECT_TRUE(device->VendorRequest(0x0080));
    EXPECT_EQ(Send(";V2;"), "Tarn\n");
    EXPECT_TRUE(device->VendorRequest(0x0280));
    EXPECT_EQ(device->GetMode(), Mode::Bootloader);

    // An upload cut off: what follows the request is a command again, not data.
    EXPECT_EQ(Send("S10;u100;abc"), "\n");
    EXPECT_TRUE(device->VendorRequest(0x0000));
    EXPECT_EQ(Send("s;V2;"), "10\nTarn_boot\n");
}

TEST_F(ControllerTest, RejectsImagesLargerThanTheirArea) {
    const Model& tarn = Model::Tarn();
    const Bytes code(tarn.CodeBytes() + 2);
    const Bytes boot(tarn.bootWords * 2u + 1);
    EXPECT_THROW(sim::Controller(tarn, code, {}, {}), std::invalid_argument);
    EXPECT_THROW(sim::Controller(tarn, {}, boot, {}), std::invalid_argument);
    EXPECT_NO_THROW(sim::Controller(tarn, {}, {}, {}));
}

} // namespace
