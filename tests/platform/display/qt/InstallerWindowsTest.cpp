// The installer's windows on the screen: each compared with its reference picture, and whole
// installations clicked and typed through the Qt widgets, the amplifier updated at the end. Real time,
// under the test program's own X server, against instant simulated amplifiers (a run takes about a second).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>

#include "GatedHost.h"
#include "QtInstallerFixture.h"
#include "Screenshots.h"
#include "platform/display/qt/Mirror.h"
#include "platform/window/Robot.h"
#include "resources/strings/ResourceIds.h"

namespace qttest {
namespace {

using platform::display::qt::Mirror;

// The write at which a Vale's update from its older release is held for the picture of a run under way:
// in the middle of its code pages, the bar at 15 of 32.
constexpr int holdAtWrite = 200;

// Adds nothing to the fixture and only gives these tests their name.
class InstallerWindows : public QtInstallerFixture {};

// The idle main dialog and the About box are each compared with a reference picture. About is
// opened through the last action of the Qt menu that mirrors the system menu. Its link is checked
// for blue and underlined, then purple once clicked, and the address opened is the link's text.
// Esc then closes About and Alt+F4 closes the installer.
TEST_F(InstallerWindows, TheIdleMainDialogAndTheAboutBoxFromTheSystemMenuWithItsLinks) {
    RunInstaller([&] {
        WaitUntilIdle();
        WaitUntilStill();
        ExpectLooksLikeReference(ScreenshotOf(MainWindow()), "main-idle");

        // The Qt widgets are reached through the display thread's Mirror.
        display->OnDisplayThread([&](Mirror& view) {
            QMenu* const menu = view.WidgetOf(MainWindow())->findChild<QMenu*>();
            ASSERT_NE(menu, nullptr);
            ASSERT_FALSE(menu->actions().empty());
            EXPECT_EQ(menu->actions().back()->text(), "About...");
            menu->actions().back()->trigger();
        });
        const HWND about = WaitForDialog(IDD_ABOUTBOX);
        ASSERT_NE(about, nullptr);
        WaitUntilStill();
        ExpectLooksLikeReference(ScreenshotOf(about), "about-box");

        const HWND link = Robot::Child(about, IDC_ABOUT_VALE_LINK);
        // Reads the label's colour and underline on the display thread. A missing label or a
        // non-label widget counts as not showing.
        const auto linkShows = [&](QColor colour) {
            bool shows = false;
            display->OnDisplayThread([&](Mirror& view) {
                const auto* const label = qobject_cast<QLabel*>(view.WidgetOf(link));
                shows = label != nullptr && label->palette().color(QPalette::WindowText) == colour &&
                        label->font().underline();
            });
            return shows;
        };
        EXPECT_TRUE(linkShows(QColor(0, 0, 255))) << "a link in blue, underlined";
        ClickOnScreen(link);
        // Waits until the window side reports the visited colour before checking that the Qt label
        // shows it too.
        EXPECT_TRUE(
            Robot::WaitUntil([&] { return Robot::Colors(link).textColor == RGB(128, 0, 128); }, patience));
        EXPECT_TRUE(linkShows(QColor(128, 0, 128))) << "purple once visited";
        EXPECT_EQ(system->OpenedAddresses(), std::vector<std::wstring>{Robot::Text(link)});

        KeyOnScreen(about, Qt::Key_Escape);
        EXPECT_TRUE(Robot::WaitUntil([&] { return !IsWindow(about); }, patience))
            << "Esc closes the About box";
        KeyOnScreen(MainWindow(), Qt::Key_F4, Qt::AltModifier);
        EXPECT_TRUE(Robot::WaitUntil([&] { return !IsWindow(MainWindow()); }, patience))
            << "Alt+F4 closes the installer";
    });
}

TEST_F(InstallerWindows, AWholeInstallationClickedThroughTheWidgetsWithItsChooserRunAndResult) {
    const auto vale = Plug("Vale");
    // The gate wraps the fixture's host and becomes the USB host, so the installation holds at
    // write 200.
    const auto gate = std::make_shared<GatedHost>(host, holdAtWrite);
    platform::usb::SetHost(gate);
    // Stays -1 unless the chooser was reached. The check after the run relies on this.
    int chosen = -1;
    RunInstaller([&] {
        WaitUntilIdle();
        ClickOnScreen(Control(IDC_CUSTOMIZE));
        EXPECT_TRUE(Robot::WaitUntil([&] { return Robot::CheckState(Control(IDC_CUSTOMIZE)) == BST_CHECKED; },
                                     patience));
        ClickOnScreen(Control(IDC_INSTALL));

        const HWND chooser = WaitForDialog(IDD_SELECT_CUSTOMIZATIONS);
        ASSERT_NE(chooser, nullptr);
        WaitUntilStill();
        ExpectLooksLikeReference(ScreenshotOf(chooser), "chooser");
        const HWND list = Robot::Child(chooser, IDC_CUSTOMIZATIONS);
        const int before = Robot::ComboSelection(list);
        // Down must move the selection by exactly one.
        KeyOnScreen(list, Qt::Key_Down);
        EXPECT_TRUE(Robot::WaitUntil([&] { return Robot::ComboSelection(list) == before + 1; }, patience));
        // The entry's item data, not its position in the list, is the index the installed firmware
        // is compared by.
        chosen = static_cast<int>(SendMessageW(list, CB_GETITEMDATA, Robot::ComboSelection(list), 0));
        ClickOnScreen(Robot::Child(chooser, IDOK));

        // The main window is photographed while the write is held, so the picture shows the same
        // log and bar in every run. Release then lets the installation finish.
        ASSERT_TRUE(gate->WaitUntilHeld(patience)) << "the run never reached the write it is held at";
        WaitUntilStill();
        ExpectLooksLikeReference(ScreenshotOf(MainWindow()), "main-running");
        gate->Release();

        // The result box is found as the "UserInstaller" window owned by the main dialog.
        const HWND box =
            Robot::WaitForTopLevelWindow({.caption = L"UserInstaller", .owner = MainWindow()}, patience);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Robot::MessageBoxText(box), L"Installation completed successfully!");
        WaitUntilStill();
        // The picture includes the box over the main dialog.
        ExpectLooksLikeReference(ScreenshotOf(MainWindow(), {box}), "main-result");
        KeyOnScreen(box, Qt::Key_Return);
        WaitUntilIdle();
        KeyOnScreen(MainWindow(), Qt::Key_Escape);
        EXPECT_TRUE(Robot::WaitUntil([&] { return !IsWindow(MainWindow()); }, patience));
    });
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(FirmwareIn(vale.id, "Vale"), InstalledFirmware("Vale", static_cast<std::size_t>(chosen)));
}

// Installing with nothing plugged in opens the not-found dialog. Plugging in a Tarn and pressing
// Retry completes the installation, and the firmware installed at index 0 is then expected on
// device 1.
TEST_F(InstallerWindows, TheNotFoundDialogRetriedOnceAnAmplifierIsPluggedIn) {
    RunInstaller([&] {
        WaitUntilIdle();
        ClickOnScreen(Control(IDC_INSTALL));
        const HWND notFound = WaitForDialog(IDD_CHECK_FOR_USB_SUB);
        ASSERT_NE(notFound, nullptr);
        WaitUntilStill();
        ExpectLooksLikeReference(ScreenshotOf(notFound), "not-found");

        Plug("Tarn");
        ClickOnScreen(Robot::Child(notFound, IDC_RETRY));
        const HWND box =
            Robot::WaitForTopLevelWindow({.caption = L"UserInstaller", .owner = MainWindow()}, patience);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Robot::MessageBoxText(box), L"Installation completed successfully!");
        ClickOnScreen(Robot::Child(box, IDOK));
        WaitUntilIdle();
    });
    EXPECT_EQ(FirmwareIn(1, "Tarn"), InstalledFirmware("Tarn", 0));
}

} // namespace
} // namespace qttest
