#include <gtest/gtest.h>

#include <vector>

#include "WindowTestSupport.h"
#include "platform/base/PlatformClock.h"
#include "platform/base/Threads.h"

namespace {

struct Tick {
    UINT_PTR id;
    DWORD thread;
    ULONGLONG time;

    bool operator==(const Tick&) const = default;
};

std::vector<Tick> ticks;

void RecordTick(HWND, UINT message, UINT_PTR id, DWORD) {
    EXPECT_EQ(message, WM_TIMER);
    ticks.push_back(Tick{id, GetCurrentThreadId(), GetTickCount64()});
}

TEST(Timer, AThreadTimerFiresOnlyInItsOwnThreadsLoopAndOnceAfterABusySpell) {
    ticks.clear();
    const DWORD self = GetCurrentThreadId();
    const ULONGLONG start = GetTickCount64();
    const UINT_PTR id = SetTimer(nullptr, 0, 1, RecordTick);
    ASSERT_NE(id, 0u);
    {
        // Another thread's loop never runs it, however long it pumps.
        TestThread other([] { PumpFor(20); });
    }
    EXPECT_TRUE(ticks.empty());
    PumpFor(3);
    KillTimer(nullptr, id);
    // Due nineteen times while this thread was busy, it fires once; then every millisecond of the clock.
    EXPECT_EQ(
        ticks,
        (std::vector<Tick>{
            {id, self, start + 20}, {id, self, start + 21}, {id, self, start + 22}, {id, self, start + 23}}));
}

TEST(Timer, EachThreadTimerGetsAnIdOfItsOwnAndKillTimerStopsIt) {
    ticks.clear();
    const ULONGLONG start = GetTickCount64();
    const UINT_PTR first = SetTimer(nullptr, 0, 3, RecordTick);
    const UINT_PTR second = SetTimer(nullptr, 0, 3, RecordTick);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    // The id of one of the thread's timers replaces that timer.
    EXPECT_EQ(SetTimer(nullptr, first, 10, RecordTick), first);
    EXPECT_TRUE(KillTimer(nullptr, second));
    EXPECT_FALSE(KillTimer(nullptr, second));
    PumpFor(12);
    EXPECT_TRUE(KillTimer(nullptr, first));
    EXPECT_EQ(ticks, (std::vector<Tick>{{first, GetCurrentThreadId(), start + 10}}));
}

TEST(Timer, AWindowTimerReachesItsWindowAndNeedsAWindowOfTheCallingThread) {
    TestWindow window;
    EXPECT_EQ(SetTimer(window.Handle(), 7, 2, nullptr), 7u);
    UINT_PTR fromOtherThread = 1;
    {
        TestThread other([&] { fromOtherThread = SetTimer(window.Handle(), 8, 1, nullptr); });
    }
    EXPECT_EQ(fromOtherThread, 0u);
    PumpFor(5);
    const std::vector<Received> timers = window.Log().Only(WM_TIMER);
    ASSERT_EQ(timers.size(), 2u);
    for (const Received& timer : timers) {
        EXPECT_EQ(timer.wParam, 7u);
    }
}

} // namespace
