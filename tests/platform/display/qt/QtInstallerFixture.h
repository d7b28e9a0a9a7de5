#pragma once
// The installer as its program runs it, shown by the window view, on real time: the main dialog on the
// process's main thread (where the queue of window messages has its timer), and a person on another
// platform thread who finds windows through the robot but clicks and types through the Qt widgets on the
// screen. Simulated amplifiers are plugged in by the test; the machine is a fake one with the WinUSB driver
// loaded and the program's file in place.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "app/CUserInstallerApp.h"
#include "platform/display/qt/QtDisplay.h"
#include "support/app/InstallerSupport.h"
#include "support/platform/system/FakeSystem.h"
#include "support/platform/usb/SimHostFixture.h"

namespace qttest {

// The wall-clock time to wait for whatever the installer or the view does; a healthy run takes a fraction.
constexpr DWORD patience = 20000;

class QtInstallerFixture : public testing::Test,
                           public usbtest::CurrentSimHost,
                           public systemtest::CurrentFakeSystem {
protected:
    void SetUp() override;

    // Runs the program's start on this thread until the main dialog closes, while `person` uses it from a
    // thread of their own. A person who leaves windows open (a failed assertion) has them closed, so that
    // the test ends.
    void RunInstaller(const std::function<void()>& person);

    // The main dialog, once it is up, and its control of that id.
    HWND MainWindow();
    HWND Control(int id);
    // Waits for a top-level window made from the template, owned by the main dialog.
    HWND WaitForDialog(WORD templateId);
    // Waits until the installer is idle: Install enabled.
    void WaitUntilIdle();
    // Waits until no window has changed for a while: whatever the program had to show, it shows.
    void WaitUntilStill();

    // A click in the middle of the widget that shows the window, and a key pressed in it, through Qt.
    void ClickOnScreen(HWND window);
    void KeyOnScreen(HWND window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The picture of a top-level window with the windows above it, as the view shows them now.
    QImage ScreenshotOf(HWND window, std::initializer_list<HWND> above = {});

    // The code, boot data and customization page in the amplifier's flash, and what the installer carries
    // for the model and a customization.
    using Firmware = apptest::Firmware;
    Firmware FirmwareIn(platform::usb::SimUsbHost::DeviceId id, std::string_view model) {
        return apptest::FirmwareIn(*host, id, model);
    }
    static Firmware InstalledFirmware(std::string_view model, std::size_t customization) {
        return apptest::InstalledFirmware(model, customization);
    }

    platform::display::qt::QtDisplay* display = nullptr;
    const apptest::InstallerMachine machine{*system};
    CUserInstallerApp app;

private:
    HWND main = nullptr;
};

} // namespace qttest
