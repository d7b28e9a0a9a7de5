#include "QtInstallerFixture.h"

#include <QTest>
#include <QWidget>

#include "Screenshots.h"
#include "VirtualScreen.h"
#include "models/Config_Tarn.h"
#include "models/Config_Vale.h"
#include "platform/base/PlatformClock.h"
#include "platform/base/Synchronization.h"
#include "platform/display/qt/Mirror.h"
#include "platform/framework/CWinApp.h"
#include "platform/window/ChangeWatch.h"
#include "platform/window/MessageBox.h"
#include "platform/window/ResourceModule.h"
#include "platform/window/Robot.h"
#include "resources/firmware/FirmwareImages.h"
#include "resources/module/ProgramModule.h"
#include "resources/strings/ResourceIds.h"
#include "support/platform/window/WindowTestSupport.h"

namespace qttest {
namespace {

using platform::display::qt::Mirror;

const std::wstring programPath = L"/opt/veloran/UserInstaller";
const std::vector<std::wstring> withWinUsb = {L"ntoskrnl.exe", L"WinUsb.sys", L"usbhub.sys"};
// Long enough for the user-interface thread to take what was posted to it, which its 1 ms timer does.
constexpr DWORD stillness = 300;

const CUsbController::BaseConfig& Record(std::string_view model) {
    if (model == "Vale") {
        return CUsbController::Config_Vale::instance;
    }
    return CUsbController::Config_Tarn::instance;
}

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

// Answers every window but the main dialog the way that ends it soonest, waits for a run to end and
// closes the installer, through the robot. Gives up after a few rounds: a test must end, even in failure.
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

QtInstallerFixture::QtInstallerFixture() {
    platform::window::SetResourceModule(&resources::ProgramModule());
    system->SetProgramPath(programPath);
    system->SetDrivers(withWinUsb);
}

QtInstallerFixture::~QtInstallerFixture() {
    platform::window::SetDefaultMessageBoxCaption(L"Error");
    platform::window::SetResourceModule(nullptr);
}

void QtInstallerFixture::SetUp() {
    SKIP_WITHOUT_VIRTUAL_SCREEN();
    display = &VirtualScreen::Display();
}

void QtInstallerFixture::RunInstaller(const std::function<void()>& person) {
    TestThread user([&] {
        person();
        if (const HWND window = Robot::FindTopLevelWindow({.templateId = IDD_USERINSTALLER_DIALOG})) {
            CloseWhateverIsOpen(window);
        }
    });
    AfxWinMain();
    user.Join();
}

HWND QtInstallerFixture::MainWindow() {
    if (main == nullptr) {
        main = Robot::WaitForTopLevelWindow({.templateId = IDD_USERINSTALLER_DIALOG}, patience);
        EXPECT_NE(main, nullptr) << "the main dialog did not appear";
    }
    return main;
}

HWND QtInstallerFixture::Control(int id) {
    return Robot::Child(MainWindow(), id);
}

HWND QtInstallerFixture::WaitForDialog(WORD templateId) {
    const HWND dialog =
        Robot::WaitForTopLevelWindow({.owner = MainWindow(), .templateId = templateId}, patience);
    EXPECT_NE(dialog, nullptr) << "dialog " << templateId << " did not appear";
    return dialog;
}

void QtInstallerFixture::WaitUntilIdle() {
    EXPECT_TRUE(Robot::WaitUntil([&] { return Robot::IsEnabled(Control(IDC_INSTALL)); }, patience))
        << "the installer stayed busy";
}

void QtInstallerFixture::WaitUntilStill() {
    const ULONGLONG deadline = GetTickCount64() + patience;
    const platform::window::ChangeWatch watch;
    while (WaitForSingleObject(watch.Event(), stillness) != WAIT_TIMEOUT) {
        if (GetTickCount64() >= deadline) {
            ADD_FAILURE() << "the windows kept changing";
            return;
        }
    }
}

void QtInstallerFixture::ClickOnScreen(HWND window) {
    display->OnDisplayThread([&](Mirror& view) {
        QWidget* const widget = view.WidgetOf(window);
        ASSERT_NE(widget, nullptr) << "not on the screen";
        QTest::mouseClick(widget, Qt::LeftButton);
    });
}

void QtInstallerFixture::KeyOnScreen(HWND window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    display->OnDisplayThread([&](Mirror& view) {
        QWidget* const widget = view.WidgetOf(window);
        ASSERT_NE(widget, nullptr) << "not on the screen";
        QTest::keyClick(widget, key, modifiers);
    });
}

QImage QtInstallerFixture::ScreenshotOf(HWND window, std::initializer_list<HWND> above) {
    QImage picture;
    display->OnDisplayThread([&](Mirror& view) {
        QWidget* const shown = view.WidgetOf(window);
        ASSERT_NE(shown, nullptr) << "not on the screen";
        std::vector<QWidget*> boxes;
        for (HWND box : above) {
            boxes.push_back(view.WidgetOf(box));
            ASSERT_NE(boxes.back(), nullptr) << "not on the screen";
        }
        picture = Screenshot(*shown, boxes);
    });
    return picture;
}

QtInstallerFixture::Firmware QtInstallerFixture::FirmwareIn(platform::usb::SimUsbHost::DeviceId id,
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

QtInstallerFixture::Firmware QtInstallerFixture::InstalledFirmware(std::string_view model,
                                                                   std::size_t customization) {
    const resources::FirmwareImages& images = resources::InstalledFirmware(model).images;
    const std::size_t pageLength = Record(model).flashConfig->configRegion.length;
    return {Bytes(images.code), Bytes(images.boot),
            Bytes({images.customizationPages[customization], pageLength})};
}

} // namespace qttest
