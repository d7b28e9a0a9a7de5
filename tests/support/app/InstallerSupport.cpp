#include "support/app/InstallerSupport.h"

#include <cstdlib>
#include <span>

#include <gtest/gtest.h>

#include "models/Config_Tarn.h"
#include "models/Config_Vale.h"
#include "platform/window/MessageBox.h"
#include "platform/window/ResourceModule.h"
#include "platform/window/Robot.h"
#include "resources/firmware/FirmwareImages.h"
#include "resources/module/ProgramModule.h"
#include "resources/strings/ResourceIds.h"

namespace apptest {
namespace {

const std::wstring programPath = L"/opt/veloran/UserInstaller";
const std::vector<std::wstring> withWinUsb = {L"ntoskrnl.exe", L"WinUsb.sys", L"usbhub.sys"};

const CUsbController::BaseConfig& Record(std::string_view model) {
    if (model == "Vale") {
        return CUsbController::Config_Vale::instance;
    }
    return CUsbController::Config_Tarn::instance;
}

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

} // namespace

InstallerMachine::InstallerMachine(systemtest::FakeSystem& system) {
    platform::window::SetResourceModule(&resources::ProgramModule());
    system.SetProgramPath(programPath);
    system.SetDrivers(withWinUsb);
}

InstallerMachine::~InstallerMachine() {
    platform::window::SetDefaultMessageBoxCaption(L"Error");
    platform::window::SetResourceModule(nullptr);
}

void CloseWhateverIsOpen(HWND main, DWORD patience) {
    for (int round = 0; round < 10 && IsWindow(main); ++round) {
        for (HWND window : Robot::FindTopLevelWindows()) {
            if (window == main) {
                continue;
            }
            if (!Robot::MessageBoxButtons(window).empty()) {
                Robot::PressMessageBoxButton(window, IDOK);
            } else {
                PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
        }
        Robot::WaitUntil([&] { return Robot::IsEnabled(Robot::Child(main, IDC_INSTALL)); }, patience);
        Robot::PressEscape(main);
        Robot::WaitUntil([&] { return !IsWindow(main); }, patience);
    }
    if (IsWindow(main)) {
        ADD_FAILURE() << "the installer could not be closed";
        std::abort();
    }
}

Firmware FirmwareIn(platform::usb::SimUsbHost& host, platform::usb::SimUsbHost::DeviceId id,
                    std::string_view model) {
    Firmware firmware;
    host.Access(id, [&](sim::Amplifier& amplifier) {
        const sim::Flash& flash = amplifier.GetController().GetFlash();
        const CUsbController::BaseFlashConfig& geometry = *Record(model).flashConfig;
        const CUsbController::MemoryRegion& boot = geometry.bootRegion;
        const CUsbController::MemoryRegion& page = geometry.configRegion;
        firmware.code = flash.ReadBytes(geometry.firstCodePage, 0, geometry.codeBytes);
        firmware.boot = flash.ReadBytes(boot.page, boot.offset, boot.length);
        firmware.customizationPage = flash.ReadBytes(page.page, page.offset, page.length);
    });
    return firmware;
}

Firmware InstalledFirmware(std::string_view model, std::size_t customization) {
    const resources::FirmwareImages& images = resources::InstalledFirmware(model).images;
    const std::size_t pageLength = Record(model).flashConfig->configRegion.length;
    return {Bytes(images.code), Bytes(images.boot),
            Bytes({images.customizationPages[customization], pageLength})};
}

} // namespace apptest
