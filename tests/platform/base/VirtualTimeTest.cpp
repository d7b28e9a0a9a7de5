/*
 * Checks the virtual clock the platform runs tests on. Time stands still while any thread runs and
 * jumps to the earliest deadline once every thread waits, so sleeps and time-outs take exactly
 * their length and sleepers wake in deadline order. A signal ends a wait early, at the signaller's
 * time. Death tests require a wait that no thread can ever end to abort with a report naming each
 * blocked thread and its wait. A process exiting with threads still blocked, or static destructors
 * that use the platform during exit, must not trigger that report.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "platform/base/PlatformClock.h"
#include "platform/base/Synchronization.h"
#include "platform/base/Threads.h"

namespace {

TEST(VirtualTime, IsOnInTests) {
    EXPECT_TRUE(platform::IsVirtualTime());
}

TEST(VirtualTime, SleepTakesExactlyItsTime) {
    const ULONGLONG start = GetTickCount64();
    Sleep(5000);
    // The difference is exact, not just at least 5000, because the clock jumps straight to the
    // sleep's deadline.
    EXPECT_EQ(GetTickCount64() - start, 5000u);
}

TEST(VirtualTime, WaitTimesOutAtExactlyItsDeadline) {
    HANDLE const event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount64() - start, 5000u);
    CloseHandle(event);
}

// One worker sets stop and the other polls it; stoppedAt holds the clock reading taken at the
// moment the spin ended.
struct Spinner {
    std::atomic<bool> stop = false;
    std::atomic<ULONGLONG> stoppedAt = 0;
};

// Busy-waits without any platform wait, so this thread counts as running the whole time.
DWORD SpinUntilStopped(LPVOID parameter) {
    auto* spinner = static_cast<Spinner*>(parameter);
    while (!spinner->stop) {
    }
    spinner->stoppedAt = GetTickCount64();
    return 0;
}

DWORD StopAfterAWhile(LPVOID parameter) {
    // Real work, not a wait: the clock must not move while it runs.
    volatile unsigned sum = 0;
    for (unsigned i = 0; i < 20'000'000; ++i) {
        sum = sum + i;
    }
    static_cast<Spinner*>(parameter)->stop = true;
    return 0;
}

TEST(VirtualTime, StandsStillWhileAnyThreadRuns) {
    Spinner spinner;
    const ULONGLONG start = GetTickCount64();
    HANDLE const spinning = CreateThread(nullptr, 0, SpinUntilStopped, &spinner, 0, nullptr);
    HANDLE const stopper = CreateThread(nullptr, 0, StopAfterAWhile, &spinner, 0, nullptr);
    // This wait ends only when both threads have ended, never because its time-out passed.
    EXPECT_EQ(WaitForSingleObject(spinning, 5), WAIT_OBJECT_0);
    // Neither thread ever waited, so the clock never moved from start.
    EXPECT_EQ(spinner.stoppedAt, start);
    WaitForSingleObject(stopper, INFINITE);
    CloseHandle(spinning);
    CloseHandle(stopper);
}

// Each sleeper has its own length; section guards the wakeups list that all sleepers append to.
struct Sleeper {
    DWORD milliseconds;
    CRITICAL_SECTION* section;
    std::vector<std::pair<DWORD, ULONGLONG>>* wakeups;
};

DWORD SleepAndRecord(LPVOID parameter) {
    auto* sleeper = static_cast<Sleeper*>(parameter);
    Sleep(sleeper->milliseconds);
    EnterCriticalSection(sleeper->section);
    // Records which sleeper woke and the clock reading at that moment.
    sleeper->wakeups->emplace_back(sleeper->milliseconds, GetTickCount64());
    LeaveCriticalSection(sleeper->section);
    return 0;
}

TEST(VirtualTime, ThreadsWakeInDeadlineOrderAtTheirDeadlines) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    std::vector<std::pair<DWORD, ULONGLONG>> wakeups;
    // Created in 30, 10, 20 order, so a wake order of 10, 20, 30 comes from the deadlines and not
    // from the creation order; each thread holds a pointer into this vector, which is not changed
    // while they run.
    std::vector<Sleeper> sleepers{
        {30, &section, &wakeups}, {10, &section, &wakeups}, {20, &section, &wakeups}};
    const ULONGLONG start = GetTickCount64();
    std::vector<HANDLE> threads;
    for (Sleeper& sleeper : sleepers) {
        threads.push_back(CreateThread(nullptr, 0, SleepAndRecord, &sleeper, 0, nullptr));
    }
    for (HANDLE thread : threads) {
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        CloseHandle(thread);
    }
    const std::vector<std::pair<DWORD, ULONGLONG>> expected{
        {10, start + 10}, {20, start + 20}, {30, start + 30}};
    EXPECT_EQ(wakeups, expected);
    DeleteCriticalSection(&section);
}

// Signals the event 300 ms of clock time after starting.
DWORD SignalAfter300(LPVOID event) {
    Sleep(300);
    SetEvent(static_cast<HANDLE>(event));
    return 0;
}

TEST(VirtualTime, ASignalEndsAWaitBeforeItsDeadline) {
    HANDLE const event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const ULONGLONG start = GetTickCount64();
    HANDLE const thread = CreateThread(nullptr, 0, SignalAfter300, event, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 1000), WAIT_OBJECT_0);
    // The wait ended at the signal, 300 ms in, well before its 1000 ms deadline.
    EXPECT_EQ(GetTickCount64() - start, 300u);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(event);
}

DWORD WaitForever(LPVOID event) {
    WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
    return 0;
}

// No thread can ever signal this event, so the platform aborts with a report giving the clock
// time, the blocked call and the event's kind and state.
TEST(VirtualTimeDeathTest, AWaitThatCanNeverEndIsReportedAsADeadlock) {
    EXPECT_DEATH(
        {
            HANDLE const event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            WaitForSingleObject(event, INFINITE);
        },
        "Deadlock at platform time [0-9]+ ms.*WaitForSingleObject \\[manual-reset event, not signalled\\]");
}

// The worker is still blocked when exit runs; exit code 0 is required, so this must not be
// reported as a deadlock.
TEST(VirtualTimeDeathTest, ThreadsStillBlockedWhenTheProcessExitsAreNoDeadlock) {
    EXPECT_EXIT(
        {
            HANDLE const event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            CloseHandle(CreateThread(nullptr, 0, WaitForever, event, 0, nullptr));
            Sleep(10);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Runs during static destruction after exit; it exits with code 3, failing the ExitedWithCode(0)
// check, if the thread id reads as 0 or a signalled event does not read as signalled.
struct WaitsWhenDestroyed {
    ~WaitsWhenDestroyed() {
        HANDLE const event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        if (GetCurrentThreadId() == 0 || WaitForSingleObject(event, 0) != WAIT_OBJECT_0) {
            std::_Exit(3);
        }
        CloseHandle(event);
    }
};

TEST(VirtualTimeDeathTest, StaticDestructorsMayStillUseThePlatform) {
    EXPECT_EXIT(
        {
            static WaitsWhenDestroyed waits;
            GetCurrentThreadId();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// The main thread waits on the worker, which waits on an event forever; the report must list the
// worker by its description and name its wait.
TEST(VirtualTimeDeathTest, TheReportNamesEveryBlockedThread) {
    EXPECT_DEATH(
        {
            HANDLE const event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            HANDLE const thread = CreateThread(nullptr, 0, WaitForever, event, 0, nullptr);
            SetThreadDescription(thread, L"stuck worker");
            Sleep(10);
            WaitForSingleObject(thread, INFINITE);
        },
        "thread [0-9]+ \"stuck worker\": WaitForSingleObject \\[manual-reset event");
}

} // namespace
