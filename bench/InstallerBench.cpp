// What the user waits for: a whole installation through the installer's main dialog, on the wall clock,
// against a simulated amplifier with realistic USB and flash timing that carries its model's older
// firmware. The installer runs as its program does (the main dialog on the process's main thread, the
// machine's own system services) while a person on a second platform thread clicks "Install Software Now"
// through the robot and waits for the result box. Each model is installed a few times, each time from a
// freshly plugged amplifier, and every figure is shown as the median with the smallest and largest value.
//
// - Installation: from the click to the result box appearing, next to the protocol floor of the
//   amplifier's trace (ProtocolFloor.h): what every exchange of the run requires by itself, the opening's
//   resynchronisations included. The difference is the installer's own time, split into what comes
//   before its first command (enumeration and the prescribed wait after opening), what comes after the
//   end of its last exchange (closing the amplifier, the result reaching the dialog, the box) and the rest,
//   spent between exchanges. Trace times are platform milliseconds; the wall-clock moment at which the
//   platform clock read 0 is found once at start, so a time taken from the trace is right to a millisecond.
// - Closing: from the end of the last exchange ("t0" and its reply) to the worker handing UM_DONE to the
//   queue of window messages, and from there to the result box.
// - CPU: the process's CPU time over the run as a share of its wall time, with the part of the simulated
//   person's own thread, and the share while the idle dialog waits for the click.
// - Log lines: the delay from the worker handing a line to the queue of window messages (what
//   Progress::Message does) to the line showing in the log edit. The program is linked with WndMsgQueue::Post
//   wrapped (-Wl,--wrap, CMakeLists.txt): the wrapper notes the wall-clock time and the line of every
//   record the run posts, then posts it as before. The person waits on every change of window state
//   (Robot::WaitUntil) and notes when each new line first shows in the edit. The k-th line posted is the
//   k-th line shown: the queue and the log keep their order. A line's delay thus includes the person's
//   own waking up, some microseconds.
//
//   installer_bench

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ProtocolFloor.h"
#include "app/CUserInstallerApp.h"
#include "platform/base/PlatformClock.h"
#include "platform/base/Threads.h"
#include "platform/framework/CWinApp.h"
#include "platform/system/System.h"
#include "platform/system/linux/LinuxSystem.h"
#include "platform/usb/UsbHost.h"
#include "platform/usb/sim/SimUsbHost.h"
#include "platform/window/ResourceModule.h"
#include "platform/window/Robot.h"
#include "resources/module/ProgramModule.h"
#include "resources/strings/ResourceIds.h"
#include "threading/RegisteredMessages.h"
#include "threading/WND_MSG.h"

namespace {

using Clock = std::chrono::steady_clock;

// A run takes seconds; an installer that hangs must still let the benchmark end.
constexpr DWORD patience = 120000;
constexpr int repetitions = 3;
constexpr DWORD idleWindow = 200;
constexpr wchar_t succeededText[] = L"Installation completed successfully!";

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The CPU time, user and system, that the whole process (RUSAGE_SELF) or the calling thread (RUSAGE_THREAD)
// has used so far.
double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The wall-clock time at which the platform clock read 0: the moment it steps to its next millisecond,
// less that many milliseconds.
Clock::time_point PlatformEpoch() {
    const ULONGLONG start = GetTickCount64();
    ULONGLONG tick = start;
    Clock::time_point before;
    while (tick == start) {
        before = Clock::now();
        tick = GetTickCount64();
    }
    return before - std::chrono::milliseconds(tick);
}

// A record the run handed to the queue of window messages: a log line, or UM_DONE.
struct Post {
    Clock::time_point at;
    UINT message;
    std::wstring line;
};

// Filled by whichever thread posts. The benchmark runs on the wall clock, so an ordinary lock will do.
class PostLog {
public:
    void Add(Post post) {
        const std::lock_guard lock(mutex);
        posts.push_back(std::move(post));
    }
    std::vector<Post> Take() {
        const std::lock_guard lock(mutex);
        return std::exchange(posts, {});
    }

private:
    std::mutex mutex;
    std::vector<Post> posts;
};

PostLog& Posts() {
    static PostLog log;
    return log;
}

} // namespace

// The linker's names for WndMsgQueue::Post(Threading::WND_MSG*) as it is and as this program wraps it.
extern "C" void __real__ZN11WndMsgQueue4PostEPN9Threading7WND_MSGE(Threading::WND_MSG* record);

extern "C" void __wrap__ZN11WndMsgQueue4PostEPN9Threading7WND_MSGE(Threading::WND_MSG* record) {
    const Clock::time_point at = Clock::now();
    if (record != nullptr) {
        // Read before posting: once posted, the line belongs to the dialog, which frees it.
        const auto* line = record->message == Threading::UM_SET_DISPLAY_STRING
                               ? reinterpret_cast<const std::wstring*>(record->lParam)
                               : nullptr;
        Posts().Add({at, record->message, line != nullptr ? *line : std::wstring()});
    }
    __real__ZN11WndMsgQueue4PostEPN9Threading7WND_MSGE(record);
}

namespace {

struct ShownLine {
    std::wstring text;
    Clock::time_point shown;
};

// What the person saw and what the process spent meanwhile.
struct Observation {
    Clock::time_point click;
    Clock::time_point resultBox;
    std::wstring result;
    double idleCpuShare = 0;
    double processCpu = 0;
    double personCpu = 0;
    std::vector<ShownLine> lines;
};

[[noreturn]] void GiveUp(const char* what) {
    std::fprintf(stderr, "installer_bench: %s\n", what);
    std::fflush(stderr);
    // The installer still runs its dialog on the main thread: nothing would end it.
    std::_Exit(1);
}

// The log's complete lines beyond those already noted, each with the time it was first seen.
void NoteNewLines(HWND log, std::vector<ShownLine>& lines) {
    const std::wstring text = Robot::Text(log);
    const Clock::time_point seen = Clock::now();
    std::size_t index = 0;
    for (std::size_t start = 0, end; (end = text.find(L"\r\n", start)) != std::wstring::npos;
         start = end + 2, ++index) {
        if (index >= lines.size()) {
            lines.push_back({text.substr(start, end - start), seen});
        }
    }
}

double IdleCpuShare() {
    const double before = CpuSeconds(RUSAGE_SELF);
    const Clock::time_point start = Clock::now();
    Sleep(idleWindow);
    return (CpuSeconds(RUSAGE_SELF) - before) / (Milliseconds(Clock::now() - start) / 1000);
}

// From the click to the result box, noting every log line as it shows.
void Install(HWND main, Observation& seen) {
    const HWND install = Robot::Child(main, IDC_INSTALL);
    const HWND log = Robot::Child(main, IDC_LOG);
    const Robot::WindowQuery resultBox{.caption = AfxGetAppName(), .owner = main};
    HWND box = nullptr;
    const double processStart = CpuSeconds(RUSAGE_SELF);
    const double personStart = CpuSeconds(RUSAGE_THREAD);
    seen.click = Clock::now();
    if (!Robot::Click(install)) {
        GiveUp("Install could not be clicked");
    }
    const bool ended = Robot::WaitUntil(
        [&] {
            NoteNewLines(log, seen.lines);
            return (box = Robot::FindTopLevelWindow(resultBox)) != nullptr;
        },
        patience);
    seen.resultBox = Clock::now();
    seen.processCpu = CpuSeconds(RUSAGE_SELF) - processStart;
    seen.personCpu = CpuSeconds(RUSAGE_THREAD) - personStart;
    if (!ended) {
        GiveUp("no result box");
    }
    seen.result = Robot::MessageBoxText(box);
    Robot::PressMessageBoxButton(box, IDOK);
}

// The person: waits for the idle dialog, installs, answers the result box and closes the installer.
DWORD PlayPerson(LPVOID parameter) {
    auto& seen = *static_cast<Observation*>(parameter);
    const HWND main = Robot::WaitForTopLevelWindow({.templateId = IDD_USERINSTALLER_DIALOG}, patience);
    const auto idle = [&] { return Robot::IsEnabled(Robot::Child(main, IDC_INSTALL)); };
    if (main == nullptr || !Robot::WaitUntil(idle, patience)) {
        GiveUp("the main dialog did not become ready");
    }
    seen.idleCpuShare = IdleCpuShare();
    Install(main, seen);
    if (!Robot::WaitUntil(idle, patience) || !Robot::PressEscape(main) ||
        !Robot::WaitUntil([&] { return !IsWindow(main); }, patience)) {
        GiveUp("the installer could not be closed");
    }
    return 0;
}

class PersonThread {
public:
    explicit PersonThread(Observation& seen)
        : handle(CreateThread(nullptr, 0, PlayPerson, &seen, 0, nullptr)) {
        if (handle == nullptr) {
            GiveUp("no thread for the person");
        }
    }
    PersonThread(const PersonThread&) = delete;
    PersonThread& operator=(const PersonThread&) = delete;
    ~PersonThread() {
        WaitForSingleObject(handle, INFINITE);
        CloseHandle(handle);
    }

private:
    HANDLE handle;
};

struct Run {
    Observation seen;
    std::vector<Post> posts;
    std::vector<sim::TraceEntry> trace;
};

// One installation by the program's own start, from a freshly plugged amplifier.
Run InstallOnce(const std::string& amplifier) {
    const auto host = platform::usb::SimUsbHost::FromDescription(amplifier);
    platform::usb::SetHost(host);
    Run run;
    Posts().Take();
    {
        CUserInstallerApp app;
        const PersonThread person(run.seen);
        AfxWinMain();
    }
    run.posts = Posts().Take();
    host->Access(1, [&](sim::Amplifier& device) { run.trace = device.Trace(); });
    platform::usb::SetHost(nullptr);
    return run;
}

// One run's figures, in milliseconds unless named otherwise.
struct Figures {
    double install = 0;
    double floor = 0;
    double added = 0;
    double beforeFirstCommand = 0;
    double afterLastExchange = 0;
    double betweenExchanges = 0;
    double closeAmplifier = 0;
    double deliverResult = 0;
    double cpuShare = 0;
    double personCpuShare = 0;
    double idleCpuShare = 0;
    std::vector<double> lineDelays;
    bench::Requirement required;
};

std::vector<const sim::TraceEntry*> Commands(const std::vector<sim::TraceEntry>& trace) {
    std::vector<const sim::TraceEntry*> commands;
    for (const sim::TraceEntry& entry : trace) {
        if (entry.kind == sim::TraceEntry::Kind::Command) {
            commands.push_back(&entry);
        }
    }
    return commands;
}

// Platform milliseconds at which the host had the whole reply to the last command, or at which the last
// command was taken when it has no reply.
std::uint64_t LastExchangeEnd(const std::vector<sim::TraceEntry>& trace) {
    for (std::size_t index = trace.size(); index-- > 0;) {
        const sim::TraceEntry& entry = trace[index];
        if (entry.kind == sim::TraceEntry::Kind::Reply) {
            return entry.time + bench::Frames(entry.text.size());
        }
        if (entry.kind == sim::TraceEntry::Kind::Command) {
            return entry.time;
        }
    }
    return 0;
}

std::vector<double> LineDelays(const std::vector<Post>& posts, const std::vector<ShownLine>& shown) {
    std::vector<double> delays;
    std::size_t index = 0;
    for (const Post& post : posts) {
        if (post.message != Threading::UM_SET_DISPLAY_STRING) {
            continue;
        }
        if (index >= shown.size() || shown[index].text != post.line) {
            GiveUp("the lines posted and the lines shown differ");
        }
        delays.push_back(Milliseconds(shown[index++].shown - post.at));
    }
    if (index != shown.size()) {
        GiveUp("a line showed that was not seen posted: is WndMsgQueue::Post still wrapped?");
    }
    return delays;
}

// Where the run's time went, next to what its exchanges require.
void MeasureTime(const Run& run, Clock::time_point epoch, Figures& figures) {
    const Observation& seen = run.seen;
    const auto wall = [&](std::uint64_t platform) { return epoch + std::chrono::milliseconds(platform); };
    const std::vector<const sim::TraceEntry*> commands = Commands(run.trace);
    if (commands.empty()) {
        GiveUp("the amplifier took no command");
    }
    figures.install = Milliseconds(seen.resultBox - seen.click);
    figures.required = bench::Required(run.trace, 0);
    figures.floor = static_cast<double>(figures.required.milliseconds);
    figures.added = figures.install - figures.floor;
    const sim::TraceEntry& first = *commands.front();
    figures.beforeFirstCommand =
        Milliseconds(wall(first.time - bench::CommandFrames(first.text)) - seen.click);
    const Clock::time_point lastExchangeEnd = wall(LastExchangeEnd(run.trace));
    figures.afterLastExchange = Milliseconds(seen.resultBox - lastExchangeEnd);
    figures.betweenExchanges = figures.added - figures.beforeFirstCommand - figures.afterLastExchange;
    const auto done = std::ranges::find(run.posts, Threading::UM_DONE, &Post::message);
    if (done == run.posts.end()) {
        GiveUp("no UM_DONE seen posted: is WndMsgQueue::Post still wrapped (CMakeLists.txt)?");
    }
    figures.closeAmplifier = Milliseconds(done->at - lastExchangeEnd);
    figures.deliverResult = Milliseconds(seen.resultBox - done->at);
}

Figures Measure(const Run& run, Clock::time_point epoch) {
    Figures figures;
    MeasureTime(run, epoch, figures);
    const double seconds = figures.install / 1000;
    figures.cpuShare = run.seen.processCpu / seconds;
    figures.personCpuShare = run.seen.personCpu / seconds;
    figures.idleCpuShare = run.seen.idleCpuShare;
    figures.lineDelays = LineDelays(run.posts, run.seen.lines);
    return figures;
}

struct Spread {
    double median;
    double low;
    double high;
};

Spread SpreadOf(std::vector<double> values) {
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    const double median = values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.front(), values.back()};
}

Spread SpreadOf(const std::vector<Figures>& runs, double Figures::*figure) {
    std::vector<double> values;
    for (const Figures& run : runs) {
        values.push_back(run.*figure);
    }
    return SpreadOf(values);
}

void PrintRow(const char* name, Spread spread, const char* unit, double scale = 1) {
    std::printf("  %-36s %9.1f %-2s [%.1f .. %.1f]\n", name, spread.median * scale, unit, spread.low * scale,
                spread.high * scale);
}

void Report(const char* model, const std::vector<Figures>& runs) {
    const bench::Requirement& required = runs.front().required;
    std::printf(
        "%s (%zu runs: median [min .. max]; the first run made %zu exchanges, %zu resynchronisations)\n",
        model, runs.size(), required.exchanges, required.resyncs);
    PrintRow("click to result box", SpreadOf(runs, &Figures::install), "ms");
    PrintRow("protocol floor", SpreadOf(runs, &Figures::floor), "ms");
    PrintRow("added by the installer", SpreadOf(runs, &Figures::added), "ms");
    PrintRow("  before its first command", SpreadOf(runs, &Figures::beforeFirstCommand), "ms");
    PrintRow("  between its exchanges", SpreadOf(runs, &Figures::betweenExchanges), "ms");
    PrintRow("  after its last exchange (closing)", SpreadOf(runs, &Figures::afterLastExchange), "ms");
    PrintRow("    amplifier closed (UM_DONE posted)", SpreadOf(runs, &Figures::closeAmplifier), "ms");
    PrintRow("    UM_DONE posted to result box", SpreadOf(runs, &Figures::deliverResult), "ms");
    PrintRow("CPU, whole process", SpreadOf(runs, &Figures::cpuShare), "%", 100);
    PrintRow("  of which the simulated person", SpreadOf(runs, &Figures::personCpuShare), "%", 100);
    PrintRow("CPU while the dialog is idle", SpreadOf(runs, &Figures::idleCpuShare), "%", 100);
    std::vector<double> delays;
    for (const Figures& run : runs) {
        delays.insert(delays.end(), run.lineDelays.begin(), run.lineDelays.end());
    }
    if (delays.empty()) {
        std::printf("  no log line was shown\n");
        return;
    }
    const Spread delay = SpreadOf(delays);
    std::printf("  %-36s %9.3f ms median, %.3f ms max (%zu lines)\n", "log line posted to shown",
                delay.median, delay.high, delays.size());
}

} // namespace

int main() {
    platform::window::SetResourceModule(&resources::ProgramModule());
    platform::system::SetSystem(std::make_shared<platform::system::LinuxSystem>());
    const Clock::time_point epoch = PlatformEpoch();
    std::printf("Installation through the main dialog on realistic timing (wall clock)\n");
    bool allSucceeded = true;
    // Each model's older firmware, the default of a simulated amplifier: the installation updates it.
    for (const char* model : {"Tarn", "Vale"}) {
        std::vector<Figures> runs;
        for (int repetition = 0; repetition < repetitions; ++repetition) {
            const Run run = InstallOnce(std::string(model) + ":timing=realistic");
            if (run.seen.result != succeededText) {
                std::printf("%s: the installation failed: %ls\n", model, run.seen.result.c_str());
                allSucceeded = false;
                continue;
            }
            runs.push_back(Measure(run, epoch));
        }
        if (!runs.empty()) {
            Report(model, runs);
        }
    }
    platform::system::SetSystem(nullptr);
    platform::window::SetResourceModule(nullptr);
    return allSucceeded ? 0 : 1;
}
