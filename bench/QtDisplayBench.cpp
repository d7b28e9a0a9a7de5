// What the window view costs the user, on the wall clock under whatever display server DISPLAY names
// (./x bench starts a virtual one, Xvfb, where there is none):
//
// - Start: from making the view to its being connected and attached.
// - Change to screen: from a change of window state (a progress bar's position jumping between 25 and 75 %,
//   a static's text, set by the window's own thread) to the widget that shows it having painted it. The view
//   is told of each widget that paints a change (QtDisplay::ObserveShown); each change waits for the last to
//   show.
// - A whole installation through the installer's main dialog, shown by the view: a simulated Vale updated
//   from its older release, with instant replies (the view's busiest case: the run's changes come as fast as
//   the installer makes them) and with realistic USB and flash timing (a user's case). A person on a second
//   platform thread clicks "Install Software Now" through the robot and waits for the result box. Shown: the
//   time from the click to the result box, the CPU time the view's thread used meanwhile and its share of
//   that time, and the share of the whole process.
//
//   qt_display_bench

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/CUserInstallerApp.h"
#include "platform/base/Threads.h"
#include "platform/display/qt/QtDisplay.h"
#include "platform/framework/CWinApp.h"
#include "platform/system/System.h"
#include "platform/system/linux/LinuxSystem.h"
#include "platform/usb/UsbHost.h"
#include "platform/usb/sim/SimUsbHost.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/ResourceModule.h"
#include "platform/window/Robot.h"
#include "resources/module/ProgramModule.h"
#include "resources/strings/ResourceIds.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::display::qt::QtDisplay;

constexpr int changes = 300;
constexpr int installations = 3;
constexpr DWORD patience = 120000;
constexpr wchar_t succeededText[] = L"Installation completed successfully!";

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Seconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

[[noreturn]] void GiveUp(const char* what) {
    std::fprintf(stderr, "qt_display_bench: %s\n", what);
    std::fflush(stderr);
    std::_Exit(1);
}

struct Spread {
    double median;
    double high;
    double p90;
};

Spread SpreadOf(std::vector<double> values) {
    std::ranges::sort(values);
    return {values[values.size() / 2], values.back(), values[values.size() * 9 / 10]};
}

// The controls whose widgets have painted a change, as the view tells them.
class ShownControls {
public:
    void Note(HWND hwnd) {
        {
            const std::lock_guard lock(mutex);
            shown.push_back({hwnd, Clock::now()});
        }
        changed.notify_all();
    }
    void Forget() {
        const std::lock_guard lock(mutex);
        shown.clear();
    }
    // When the control first painted since the last Forget.
    Clock::time_point WaitFor(HWND hwnd) {
        std::unique_lock lock(mutex);
        std::optional<Clock::time_point> at;
        const bool painted = changed.wait_for(lock, std::chrono::seconds(10), [&] {
            const auto found = std::ranges::find(shown, hwnd, &Shown::hwnd);
            at = found != shown.end() ? std::optional(found->at) : std::nullopt;
            return at.has_value();
        });
        if (!painted) {
            GiveUp("a change never showed");
        }
        return *at;
    }

private:
    struct Shown {
        HWND hwnd;
        Clock::time_point at;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Shown> shown;
};

constexpr int IDC_STATUS = 100;
constexpr int IDC_BAR = 101;
constexpr platform::window::DialogItem items[] = {
    platform::window::LTEXT(L"", IDC_STATUS, 7, 7, 200, 8),
    platform::window::CONTROL(L"", IDC_BAR, PROGRESS_CLASSW, WS_BORDER, 7, 20, 200, 10),
};
constexpr platform::window::DialogTemplate benchDialog{
    900,  0,        0,
    214,  38,       DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION,
    0,    L"Bench", platform::window::FONT(8, L"MS Shell Dlg"),
    items};

INT_PTR NothingHandled(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// Changes made on the dialog's own thread, alternately a bar's position and a text, each timed until its
// widget has painted it.
void MeasureChangeToScreen(QtDisplay& display) {
    HWND const dialog = CreateDialogIndirectParamW(nullptr, &benchDialog, nullptr, NothingHandled, 0);
    if (dialog == nullptr) {
        GiveUp("no dialog");
    }
    ShownControls shown;
    display.ObserveShown([&shown](HWND hwnd) { shown.Note(hwnd); });
    // The view has shown the dialog by now: ObserveShown ran on its thread after reading every window.
    std::vector<double> bar;
    std::vector<double> text;
    for (int change = 0; change < changes; ++change) {
        shown.Forget();
        const bool ofBar = change % 2 == 0;
        HWND const control = GetDlgItem(dialog, ofBar ? IDC_BAR : IDC_STATUS);
        const Clock::time_point start = Clock::now();
        if (ofBar) {
            // A jump the bar shows: Qt leaves a bar unpainted for a change narrower than a chunk.
            SendMessageW(control, PBM_SETPOS, change % 4 == 0 ? 75 : 25, 0);
        } else {
            SetWindowTextW(control, (L"Programming page " + std::to_wstring(change)).c_str());
        }
        (ofBar ? bar : text).push_back(Milliseconds(shown.WaitFor(control) - start));
    }
    display.ObserveShown(nullptr);
    DestroyWindow(dialog);
    for (const auto& [name, delays] :
         {std::pair{"progress bar position", &bar}, std::pair{"static text", &text}}) {
        const Spread spread = SpreadOf(*delays);
        std::printf("  %-34s %7.3f ms median, %.3f ms 90th percentile, %.3f ms max (%zu changes)\n", name,
                    spread.median, spread.p90, spread.high, delays->size());
    }
}

struct Installation {
    double wallSeconds = 0;
    double displaySeconds = 0;
    double processSeconds = 0;
    std::wstring result;
};

struct Person {
    QtDisplay& display;
    Installation seen;
};

DWORD PlayPerson(LPVOID parameter) {
    auto& person = *static_cast<Person*>(parameter);
    const HWND main = Robot::WaitForTopLevelWindow({.templateId = IDD_USERINSTALLER_DIALOG}, patience);
    const auto idle = [&] { return Robot::IsEnabled(Robot::Child(main, IDC_INSTALL)); };
    if (main == nullptr || !Robot::WaitUntil(idle, patience)) {
        GiveUp("the main dialog did not become ready");
    }
    const Robot::WindowQuery resultBox{.caption = AfxGetAppName(), .owner = main};
    HWND box = nullptr;
    const auto displayStart = person.display.ThreadCpuTime();
    const double processStart = CpuSeconds();
    const Clock::time_point click = Clock::now();
    if (!Robot::Click(Robot::Child(main, IDC_INSTALL)) ||
        !Robot::WaitUntil([&] { return (box = Robot::FindTopLevelWindow(resultBox)) != nullptr; },
                          patience)) {
        GiveUp("no result box");
    }
    person.seen.wallSeconds = Milliseconds(Clock::now() - click) / 1000;
    person.seen.displaySeconds = Seconds(person.display.ThreadCpuTime() - displayStart);
    person.seen.processSeconds = CpuSeconds() - processStart;
    person.seen.result = Robot::MessageBoxText(box);
    Robot::PressMessageBoxButton(box, IDOK);
    if (!Robot::WaitUntil(idle, patience) || !Robot::PressEscape(main) ||
        !Robot::WaitUntil([&] { return !IsWindow(main); }, patience)) {
        GiveUp("the installer could not be closed");
    }
    return 0;
}

Installation InstallOnce(QtDisplay& display, const std::string& amplifier) {
    platform::usb::SetHost(platform::usb::SimUsbHost::FromDescription(amplifier));
    Person person{display, {}};
    {
        CUserInstallerApp app;
        HANDLE const thread = CreateThread(nullptr, 0, PlayPerson, &person, 0, nullptr);
        if (thread == nullptr) {
            GiveUp("no thread for the person");
        }
        AfxWinMain();
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    platform::usb::SetHost(nullptr);
    if (person.seen.result != succeededText) {
        GiveUp("an installation failed");
    }
    return person.seen;
}

void MeasureInstallations(QtDisplay& display, const char* timing) {
    std::vector<double> wall;
    std::vector<double> displayShare;
    std::vector<double> displayMilliseconds;
    std::vector<double> processShare;
    for (int run = 0; run < installations; ++run) {
        const Installation seen = InstallOnce(display, std::string("Vale:timing=") + timing);
        wall.push_back(seen.wallSeconds * 1000);
        displayMilliseconds.push_back(seen.displaySeconds * 1000);
        displayShare.push_back(100 * seen.displaySeconds / seen.wallSeconds);
        processShare.push_back(100 * seen.processSeconds / seen.wallSeconds);
    }
    std::printf("Vale, %s replies (%d runs, median and max)\n", timing, installations);
    std::printf("  %-34s %9.1f ms, %.1f ms\n", "click to result box", SpreadOf(wall).median,
                SpreadOf(wall).high);
    std::printf("  %-34s %9.1f ms, %.1f ms\n", "view's thread CPU", SpreadOf(displayMilliseconds).median,
                SpreadOf(displayMilliseconds).high);
    std::printf("  %-34s %9.1f %%, %.1f %%\n", "  of the run's wall time", SpreadOf(displayShare).median,
                SpreadOf(displayShare).high);
    std::printf("  %-34s %9.1f %%, %.1f %%\n", "whole process CPU", SpreadOf(processShare).median,
                SpreadOf(processShare).high);
}

} // namespace

int main() {
    platform::window::SetResourceModule(&resources::ProgramModule());
    platform::system::SetSystem(std::make_shared<platform::system::LinuxSystem>());
    const Clock::time_point start = Clock::now();
    std::optional<QtDisplay> display;
    try {
        display.emplace();
    } catch (const platform::display::qt::NoWindows& failure) {
        std::fprintf(stderr, "qt_display_bench needs a display server: %s\n", failure.what());
        return 1;
    }
    std::printf("The window view (Qt) on the wall clock\n");
    std::printf("  %-34s %7.1f ms\n", "start (connected and attached)", Milliseconds(Clock::now() - start));
    std::printf("Change of window state to the widget painted\n");
    MeasureChangeToScreen(*display);
    MeasureInstallations(*display, "instant");
    MeasureInstallations(*display, "realistic");
    display.reset();
    platform::system::SetSystem(nullptr);
    platform::window::SetResourceModule(nullptr);
    return 0;
}
