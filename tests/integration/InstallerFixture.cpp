#include "InstallerFixture.h"

#include <cstdlib>
#include <vector>

#include "models/Config_Tarn.h"
#include "models/Config_Vale.h"
#include "platform/framework/CWinApp.h"
#include "platform/window/MessageBox.h"
#include "platform/window/ResourceModule.h"
#include "platform/window/Robot.h"
#include "resources/firmware/FirmwareImages.h"
#include "resources/module/ProgramModule.h"
#include "resources/strings/ResourceIds.h"
#include "support/platform/window/WindowTestSupport.h"

namespace integrationtest {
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

// Answers every window but the main dialog the way that ends it soonest, waits for the run to end and
// closes the installer. Gives up after a few rounds: a test must end, even in failure.
void CloseWhateverIsOpen(HWND main) {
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

} // namespace

HWND Person::MainWindow() {
    if (main == nullptr) {
        main = Robot::WaitForTopLevelWindow({.templateId = IDD_USERINSTALLER_DIALOG}, patience);
        EXPECT_NE(main, nullptr) << "the main dialog did not appear";
    }
    return main;
}

HWND Person::Control(int id) {
    return Robot::Child(MainWindow(), id);
}

std::wstring Person::Log() {
    return Robot::Text(Control(IDC_LOG));
}

platform::window::ProgressBarState Person::Bar() {
    return Robot::Progress(Control(IDC_PROGRESS));
}

void Person::WaitUntilIdle() {
    EXPECT_TRUE(Robot::WaitUntil([&] { return Robot::IsEnabled(Control(IDC_INSTALL)); }, patience))
        << "the installer stayed busy";
}

void Person::ClickInstall() {
    WaitUntilIdle();
    EXPECT_TRUE(Robot::Click(Control(IDC_INSTALL)));
}

HWND Person::WaitForResultBox() {
    const HWND box = Robot::WaitForTopLevelWindow({.caption = appName, .owner = MainWindow()}, patience);
    EXPECT_NE(box, nullptr) << "no result box";
    return box;
}

Person::Result Person::AnswerResultBox() {
    const HWND box = WaitForResultBox();
    if (box == nullptr) {
        return {};
    }
    const Result result{Robot::MessageBoxText(box), Robot::MessageBoxIcon(box)};
    EXPECT_EQ(Robot::MessageBoxButtons(box), (std::vector<Robot::Button>{{IDOK, L"OK"}}));
    EXPECT_TRUE(Robot::PressMessageBoxButton(box, IDOK));
    WaitUntilIdle();
    return result;
}

Person::Result Person::Install() {
    ClickInstall();
    return AnswerResultBox();
}

HWND Person::WaitForDialog(WORD templateId) {
    const HWND dialog =
        Robot::WaitForTopLevelWindow({.owner = MainWindow(), .templateId = templateId}, patience);
    EXPECT_NE(dialog, nullptr) << "dialog " << templateId << " did not appear";
    return dialog;
}

void Person::WaitForLog(const std::wstring& text) {
    EXPECT_TRUE(Robot::WaitUntil([&] { return Log().find(text) != std::wstring::npos; }, patience))
        << "the log never showed the line";
}

void Person::CloseInstaller() {
    WaitUntilIdle();
    EXPECT_TRUE(Robot::PressEscape(MainWindow()));
    EXPECT_TRUE(Robot::WaitUntil([&] { return !IsWindow(main); }, patience)) << "the installer stayed open";
}

InstallerFixture::InstallerFixture() {
    platform::window::SetResourceModule(&resources::ProgramModule());
    system->SetProgramPath(programPath);
    system->SetDrivers(withWinUsb);
}

InstallerFixture::~InstallerFixture() {
    platform::window::SetDefaultMessageBoxCaption(L"Error");
    platform::window::SetResourceModule(nullptr);
}

int InstallerFixture::RunInstaller(const std::function<void(Person&)>& person) {
    TestThread user([&] {
        Person someone;
        person(someone);
        if (const HWND main = Robot::FindTopLevelWindow({.templateId = IDD_USERINSTALLER_DIALOG})) {
            CloseWhateverIsOpen(main);
        }
    });
    const int exitCode = AfxWinMain();
    user.Join();
    return exitCode;
}

InstallerFixture::Firmware InstallerFixture::FirmwareIn(platform::usb::SimUsbHost::DeviceId id,
                                                        std::string_view model) {
    Firmware firmware;
    host->Access(id, [&](sim::Amplifier& amplifier) {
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

std::vector<std::string> InstallerFixture::Commands(platform::usb::SimUsbHost::DeviceId id) {
    std::vector<std::string> commands;
    host->Access(id, [&](sim::Amplifier& amplifier) {
        for (const sim::TraceEntry& entry : amplifier.Trace()) {
            if (entry.kind == sim::TraceEntry::Kind::Command) {
                commands.push_back(entry.text);
            }
        }
    });
    return commands;
}

InstallerFixture::Firmware InstallerFixture::InstalledFirmware(std::string_view model,
                                                               std::size_t customization) {
    const resources::FirmwareImages& images = resources::InstalledFirmware(model).images;
    const std::size_t pageLength = Record(model).flashConfig->configRegion.length;
    return {Bytes(images.code), Bytes(images.boot),
            Bytes({images.customizationPages[customization], pageLength})};
}

} // namespace integrationtest
