#include "InstallerFixture.h"

#include <vector>

#include "platform/framework/CWinApp.h"
#include "platform/window/Robot.h"
#include "resources/strings/ResourceIds.h"
#include "support/platform/window/WindowTestSupport.h"

namespace integrationtest {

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

int InstallerFixture::RunInstaller(const std::function<void(Person&)>& person) {
    TestThread user([&] {
        Person someone;
        person(someone);
        if (const HWND main = Robot::FindTopLevelWindow({.templateId = IDD_USERINSTALLER_DIALOG})) {
            apptest::CloseWhateverIsOpen(main, patience);
        }
    });
    const int exitCode = AfxWinMain();
    user.Join();
    return exitCode;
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

} // namespace integrationtest
