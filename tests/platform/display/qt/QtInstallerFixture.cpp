/*
 * Lets a test act as a person using the installer. RunInstaller runs the program's start on the
 * calling thread while the person's function runs on a TestThread. Windows are found through Robot
 * with `patience` as the deadline, while clicks, keys and pictures go to the Qt widget that shows
 * a window, on the display thread through its Mirror. MainWindow keeps the handle the first time
 * it finds it, and Control and WaitForDialog both start from it.
 */
#include "QtInstallerFixture.h"

#include <QTest>
#include <QWidget>

#include "Screenshots.h"
#include "VirtualScreen.h"
#include "platform/base/PlatformClock.h"
#include "platform/base/Synchronization.h"
#include "platform/display/qt/Mirror.h"
#include "platform/framework/CWinApp.h"
#include "platform/window/ChangeWatch.h"
#include "platform/window/Robot.h"
#include "resources/strings/ResourceIds.h"
#include "support/platform/window/WindowTestSupport.h"

namespace qttest {
namespace {

using platform::display::qt::Mirror;

// Long enough for the user-interface thread to take what was posted to it, which its 1 ms timer does.
constexpr DWORD stillness = 300;

} // namespace

void QtInstallerFixture::SetUp() {
    SKIP_WITHOUT_VIRTUAL_SCREEN();
    display = &VirtualScreen::Display();
}

// Once the person is done, a main dialog still open is closed, so that AfxWinMain returns on this
// thread and the person's thread can be joined; the lambda captures by reference, which holds
// because it is joined before return.
void QtInstallerFixture::RunInstaller(const std::function<void()>& person) {
    TestThread user([&] {
        person();
        if (const HWND window = Robot::FindTopLevelWindow({.templateId = IDD_USERINSTALLER_DIALOG})) {
            apptest::CloseWhateverIsOpen(window, patience);
        }
    });
    AfxWinMain();
    user.Join();
}

HWND QtInstallerFixture::MainWindow() {
    // The first call waits for the main dialog and keeps its handle; later calls return it at
    // once, even when the first wait failed and it is null.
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

// Install is enabled only while the installer is idle, so that is what the wait watches.
void QtInstallerFixture::WaitUntilIdle() {
    EXPECT_TRUE(Robot::WaitUntil([&] { return Robot::IsEnabled(Control(IDC_INSTALL)); }, patience))
        << "the installer stayed busy";
}

void QtInstallerFixture::WaitUntilStill() {
    const ULONGLONG deadline = GetTickCount64() + patience;
    const platform::window::ChangeWatch watch;
    // Each wait ends early when the watch's event fires. Only a full stretch of `stillness` with
    // no change ends the loop, and `patience` bounds the whole.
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

// An ASSERT inside the lambda leaves only the lambda, so a window not on the screen gives a null
// picture.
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

} // namespace qttest
