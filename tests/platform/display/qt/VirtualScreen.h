#pragma once
// An X server of the test program's own (Xvfb, 1280 x 1024 at 96 DPI), running while the object lives (the
// test program's main makes one around all its tests), so that the window view has a display server however
// the tests are run. DISPLAY names it for the whole process, and Qt is told to use X11 as it is and nothing
// of the desktop's settings (scaling, themes), so that pictures come out the same on every machine. The
// window view that shows the tests' windows on it is the screen's: Qt starts once in a process, so all tests
// of the program share it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <sys/types.h>

#include "platform/display/qt/QtDisplay.h"

class VirtualScreen {
public:
    VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;
    ~VirtualScreen();

    // Why the server could not start; empty while it runs.
    static const std::string& Problem();
    // The window view on the running screen, started at the first call; it closes before the screen does.
    static platform::display::qt::QtDisplay& Display();

private:
    void Stop();

    pid_t server = -1;
    std::optional<platform::display::qt::QtDisplay> display;
};

// In a test or a fixture's SetUp: skips the test, saying why, when there is no screen to show windows on.
#define SKIP_WITHOUT_VIRTUAL_SCREEN()                                                                        \
    if (!VirtualScreen::Problem().empty()) {                                                                 \
        GTEST_SKIP() << "Xvfb could not start: " << VirtualScreen::Problem();                                \
    }
