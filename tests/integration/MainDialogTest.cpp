// The main dialog as a person meets it: what it shows at start, what it refuses while a run is in
// progress, the About box, log lines, and a run that ends in an exception nobody expected.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "InstallerFixture.h"
#include "platform/usb/UsbHost.h"
#include "platform/window/Robot.h"
#include "resources/strings/ResourceIds.h"
#include "support/usb/CableHost.h"
#include "threading/RegisteredMessages.h"
#include "threading/WndMsgQueue.h"

namespace integrationtest {
namespace {

using platform::window::MenuItem;

class MainDialog : public InstallerFixture {};

const std::wstring instructions =
    L"Veloran\u00AE Tarn and Vale Configurator\r\nVersion 1.06\r\n\r\n"
    L"Configuration/Upgrade Instructions:\r\n"
    L"(1) Disconnect any RCA/XLR inputs on your Strata Subwoofer Amplifier.\r\n"
    L"(2) Connect your Strata Subwoofer Amplifier to the PC via USB.\r\n"
    L"(3) Connect the Strata Subwoofer Amplifier to AC power.\r\n"
    L"(4) If Upgrading Software only, Click \u201CInstall Software Now\u201D.\r\n"
    L"(5) To configure the Strata Subwoofer Amplifier for the specific application, check the 'Configure "
    L"Strata Subwoofer Amplifier' box. You will be prompted to select the desired configuration during the "
    L"installation procedure.\r\n"
    L"(6) If the installation fails please try it again.";

TEST_F(MainDialog, StartsIdleWithItsCaptionInstructionsCheckBoxIconsAndAboutItem) {
    std::optional<platform::window::WindowState> state;
    std::wstring instructionsText;
    std::wstring checkText;
    WPARAM checked = BST_INDETERMINATE;
    bool installEnabled = false;
    bool abortEnabled = true;
    bool checkEnabled = false;
    std::vector<MenuItem> systemMenu;
    LRESULT dragIcon = 0;
    RunInstaller([&](Person& person) {
        const HWND main = person.MainWindow();
        state = platform::window::QueryWindow(main);
        instructionsText = Robot::Text(person.Control(IDC_INSTRUCTIONS));
        checkText = Robot::Text(person.Control(IDC_CUSTOMIZE));
        checked = Robot::CheckState(person.Control(IDC_CUSTOMIZE));
        installEnabled = Robot::IsEnabled(person.Control(IDC_INSTALL));
        abortEnabled = Robot::IsEnabled(person.Control(IDC_ABORT));
        checkEnabled = Robot::IsEnabled(person.Control(IDC_CUSTOMIZE));
        systemMenu = Robot::SystemMenu(main);
        dragIcon = SendMessageW(main, WM_QUERYDRAGICON, 0, 0);
    });
    ASSERT_TRUE(state);
    EXPECT_EQ(state->text, L"Tarn and Vale Configurator v1.06");
    EXPECT_EQ(state->owner, nullptr);
    const HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
    EXPECT_EQ(state->icon, icon);
    EXPECT_EQ(state->smallIcon, icon);
    EXPECT_EQ(reinterpret_cast<HICON>(dragIcon), icon);
    EXPECT_EQ(instructionsText, instructions);
    EXPECT_EQ(checkText, L"Configure Strata Subwoofer Amplifier");
    EXPECT_EQ(checked, static_cast<WPARAM>(BST_UNCHECKED));
    EXPECT_TRUE(installEnabled);
    EXPECT_FALSE(abortEnabled);
    EXPECT_TRUE(checkEnabled);
    ASSERT_GE(systemMenu.size(), 2u);
    EXPECT_TRUE(systemMenu[systemMenu.size() - 2].separator);
    EXPECT_EQ(systemMenu.back().id, 16u);
    EXPECT_EQ(systemMenu.back().text, L"About...");
}

// Ways a person tries to close a window.
struct CloseInput {
    const char* what;
    BOOL (*give)(HWND window);
};
const CloseInput closeInputs[] = {
    {"Esc", Robot::PressEscape},
    {"the close box", Robot::ClickCloseBox},
    {"Alt+F4", Robot::PressAltF4},
};

TEST_F(MainDialog, RefusesToCloseDuringARunAndClosesAfterItsResult) {
    Plug("Vale:timing=realistic");
    bool closedDuringRun = true;
    bool abortEnabledDuringRun = false;
    bool checkEnabledDuringRun = true;
    Person::Result result;
    const int exitCode = RunInstaller([&](Person& person) {
        const HWND main = person.MainWindow();
        person.ClickInstall();
        person.WaitForLog(L"Programming Code\r\n");
        abortEnabledDuringRun = Robot::IsEnabled(person.Control(IDC_ABORT));
        checkEnabledDuringRun = Robot::IsEnabled(person.Control(IDC_CUSTOMIZE));
        for (const CloseInput& input : closeInputs) {
            EXPECT_TRUE(input.give(main)) << input.what;
        }
        closedDuringRun = Robot::WaitUntil([&] { return !IsWindow(main); }, 1000);
        result = person.AnswerResultBox();
        EXPECT_TRUE(Robot::ClickCloseBox(main));
        EXPECT_TRUE(Robot::WaitUntil([&] { return !IsWindow(main); }, patience));
    });
    EXPECT_FALSE(closedDuringRun);
    EXPECT_TRUE(abortEnabledDuringRun);
    EXPECT_FALSE(checkEnabledDuringRun);
    EXPECT_EQ(result.text, L"Installation completed successfully!");
    EXPECT_EQ(exitCode, 0);
}

// Ways to open the About box.
struct AboutInput {
    const char* what;
    BOOL (*give)(HWND main);
};
const AboutInput aboutInputs[] = {
    {"the About button", [](HWND main) { return Robot::Click(Robot::Child(main, IDC_ABOUT)); }},
    {"the system menu", [](HWND main) { return Robot::ChooseSystemCommand(main, 16); }},
};

TEST_F(MainDialog, TheAboutButtonAndTheSystemMenuItemOpenTheAboutBox) {
    RunInstaller([&](Person& person) {
        const HWND main = person.MainWindow();
        for (const AboutInput& input : aboutInputs) {
            EXPECT_TRUE(input.give(main)) << input.what;
            const HWND about =
                Robot::WaitForTopLevelWindow({.owner = main, .templateId = IDD_ABOUTBOX}, patience);
            EXPECT_NE(about, nullptr) << input.what;
            EXPECT_FALSE(Robot::IsEnabled(main)) << input.what;
            EXPECT_TRUE(Robot::PressEnter(about)) << input.what;
            EXPECT_TRUE(
                Robot::WaitUntil([&] { return !IsWindow(about) && Robot::IsEnabled(main); }, patience))
                << input.what;
        }
    });
}

TEST_F(MainDialog, ALogMessageWithoutALineAddsNothingAndLinesGoAtTheEnd) {
    std::wstring log;
    RunInstaller([&](Person& person) {
        const HWND main = person.MainWindow();
        const HWND logEdit = person.Control(IDC_LOG);
        auto post = [&](const wchar_t* line) {
            WndMsgQueue::Post(
                new Threading::WND_MSG(main, Threading::UM_SET_DISPLAY_STRING, 0,
                                       line ? reinterpret_cast<LPARAM>(new std::wstring(line)) : 0));
        };
        post(L"first");
        person.WaitForLog(L"first\r\n");
        // Whatever the person selected, the next line goes at the end.
        SendMessageW(logEdit, EM_SETSEL, 0, 2);
        post(nullptr);
        post(L"second");
        person.WaitForLog(L"second\r\n");
        log = person.Log();
    });
    EXPECT_EQ(log, L"first\r\nsecond\r\n");
}

// A cable that throws something that is no std::exception from the writing thread, once, when the
// installer switches the amplifier into its bootloader.
class ThrowingCable : public usbtest::CableHost {
public:
    using CableHost::CableHost;

protected:
    std::vector<BYTE> Carry(std::span<const BYTE> written) override {
        if (!written.empty() && written.front() == 'b' && !thrown.exchange(true)) {
            throw 42;
        }
        return {written.begin(), written.end()};
    }

private:
    std::atomic<bool> thrown = false;
};

TEST_F(MainDialog, ARunEndedByAnUnknownExceptionStillEndsWithAFailureAndTheNextRunWorks) {
    const auto vale = Plug("Vale");
    platform::usb::SetHost(std::make_shared<ThrowingCable>(host));
    std::wstring runnerText;
    Person::Result failed;
    Person::Result next;
    RunInstaller([&](Person& person) {
        person.ClickInstall();
        const HWND runnerBox =
            Robot::WaitForTopLevelWindow({.caption = L"Error", .owner = nullptr}, patience);
        ASSERT_NE(runnerBox, nullptr);
        runnerText = Robot::MessageBoxText(runnerBox);
        EXPECT_EQ(Robot::MessageBoxIcon(runnerBox), static_cast<UINT>(MB_ICONERROR));
        failed = person.AnswerResultBox();
        EXPECT_TRUE(Robot::PressMessageBoxButton(runnerBox, IDOK));
        next = person.Install();
    });
    EXPECT_EQ(runnerText, L"Unhandled exception. Application termination is highly recommended.");
    EXPECT_TRUE(failed.text.starts_with(L"Installation failed!\r\n\r\nReason:\r\n")) << failed.text.size();
    EXPECT_EQ(failed.icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(next.text, L"Installation completed successfully!");
    EXPECT_EQ(FirmwareIn(vale.id, "Vale"), InstalledFirmware("Vale", 0));
}

} // namespace
} // namespace integrationtest
