#pragma once
// The installer as its program runs it, on virtual time: the main dialog on the process's main thread
// (where the queue of window messages has its timer), and a person at the screen on another thread, who
// sees and does what the robot lets them. Simulated amplifiers are plugged in by the test; the machine is
// a fake one with the WinUSB driver loaded and the program's file in place.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/CUserInstallerApp.h"
#include "platform/window/WindowState.h"
#include "support/app/InstallerSupport.h"
#include "support/platform/system/FakeSystem.h"
#include "support/platform/usb/SimHostFixture.h"

namespace integrationtest {

// Platform time to wait for whatever the installer does; on virtual time a long wait costs nothing.
constexpr DWORD patience = 600000;

// The application is named after its program file, and so is every box shown without a caption.
inline const std::wstring appName = L"UserInstaller";

// The person at the screen, through the robot: every wait is bounded by `patience` and fails the test
// when it runs out.
class Person {
public:
    // The main dialog, once it is up.
    HWND MainWindow();
    HWND Control(int id);
    std::wstring Log();
    platform::window::ProgressBarState Bar();

    // Waits until the installer is idle again: Install enabled, no run in progress.
    void WaitUntilIdle();
    void ClickInstall();
    // The box the main dialog shows when a run has ended.
    HWND WaitForResultBox();

    struct Result {
        std::wstring text;
        // The MB_ICON value, 0 for none.
        UINT icon = 0;
    };
    // Reads the result box, closes it with OK and waits until the installer is idle.
    Result AnswerResultBox();
    // A whole run as a person does it: Install, then the result box answered.
    Result Install();

    // Waits for a top-level window made from the template, owned by the main dialog.
    HWND WaitForDialog(WORD templateId);
    // Waits until the log holds the text.
    void WaitForLog(const std::wstring& text);
    // Closes the installer with Esc once it is idle, and waits until its window is gone.
    void CloseInstaller();

private:
    HWND main = nullptr;
};

class InstallerFixture : public testing::Test,
                         public usbtest::CurrentSimHost,
                         public systemtest::CurrentFakeSystem {
protected:
    // Runs the program's start on this thread until the main dialog closes, while `person` uses it from a
    // thread of their own, and returns the start's exit code. A person who leaves the installer open (a
    // failed assertion) has it closed for them, so that the test ends.
    int RunInstaller(const std::function<void(Person&)>& person);

    // The flash of the amplifier where the installer writes code and boot data, and the customization page.
    using Firmware = apptest::Firmware;
    Firmware FirmwareIn(platform::usb::SimUsbHost::DeviceId id, std::string_view model) {
        return apptest::FirmwareIn(*host, id, model);
    }
    // The commands the amplifier took, in order.
    std::vector<std::string> Commands(platform::usb::SimUsbHost::DeviceId id);
    // What the installer carries for the model: the code and boot images and the page of a customization.
    static Firmware InstalledFirmware(std::string_view model, std::size_t customization) {
        return apptest::InstalledFirmware(model, customization);
    }

    const apptest::InstallerMachine machine{*system};
    CUserInstallerApp app;
};

} // namespace integrationtest
