#include <gtest/gtest.h>

#include <string>

#include "LibusbHostFixture.h"
#include "ProgrammerFixture.h"
#include "sim/Controller.h"

namespace {

using namespace libusbtest;
using namespace programmingtest;

class UpdateTest : public LibusbHostFixture {
protected:
    RecordingProgress progress;
    CUsbController::CUsbProgrammer programmer{&progress};
};

TEST_F(UpdateTest, AValeIsUpdatedThroughLibusbAndStartsItsNewFirmware) {
    UsbfsAmplifier& amplifier = Plug("Vale:1.02");
    StartHost();
    const CUsbController::BaseFlashConfig& geometry = *Vale().record->flashConfig;
    const resources::FirmwareImages& images = Vale().current();

    ASSERT_TRUE(programmer.OpenAnyAvailableDevice());
    ASSERT_TRUE(programmer.ProgramFirmware(1));

    EXPECT_EQ(progress.lines.back(), L"Firmware Install Completed Successfully!");
    Bytes code;
    Bytes boot;
    sim::Mode mode = sim::Mode::Bootloader;
    amplifier.Access([&](sim::Amplifier& simulated) {
        const sim::Flash& flash = simulated.GetController().GetFlash();
        code = flash.ReadBytes(geometry.firstCodePage, 0, geometry.codeBytes);
        boot =
            flash.ReadBytes(geometry.bootRegion.page, geometry.bootRegion.offset, geometry.bootRegion.length);
        mode = simulated.GetController().GetMode();
    });
    EXPECT_EQ(code, Span(images.code));
    EXPECT_EQ(boot, Span(images.boot));
    EXPECT_EQ(mode, sim::Mode::Application);
    CUsbController::FirmwareVersion version;
    ASSERT_TRUE(programmer.ReadFirmwareVersion(version));
    EXPECT_EQ(version, Vale().record->firmwareVersion);
}

TEST_F(UpdateTest, AnAmplifierPulledOutDuringTheUpdateFailsIt) {
    UsbfsAmplifier& amplifier = Plug("Vale:1.02:unplug-after-commands=40");
    StartHost();

    ASSERT_TRUE(programmer.OpenAnyAvailableDevice());
    EXPECT_FALSE(programmer.ProgramFirmware(1));

    EXPECT_NE(progress.GetResultText().find(L"Failed"), std::wstring::npos);
    bool plugged = true;
    amplifier.Access([&](sim::Amplifier& simulated) { plugged = simulated.IsPlugged(); });
    EXPECT_FALSE(plugged);
}

} // namespace
