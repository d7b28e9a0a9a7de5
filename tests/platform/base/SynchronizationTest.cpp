#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "platform/base/PlatformClock.h"
#include "platform/base/Synchronization.h"
#include "platform/base/Threads.h"
#include "platform/base/WinError.h"

namespace {

struct ResetCase {
    BOOL manualReset;
    DWORD secondWait;
};

class EventReset : public testing::TestWithParam<ResetCase> {};

TEST_P(EventReset, AManualEventStaysSignalledAnAutomaticOneServesOneWait) {
    HANDLE const event = CreateEventW(nullptr, GetParam().manualReset, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), GetParam().secondWait);
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(event));
}

INSTANTIATE_TEST_SUITE_P(Events, EventReset,
                         testing::Values(ResetCase{TRUE, WAIT_OBJECT_0}, ResetCase{FALSE, WAIT_TIMEOUT}));

TEST(WaitForMultipleObjects, TheFirstSignalledObjectWinsAndOnlyItIsConsumed) {
    HANDLE const stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE const work = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const HANDLE both[] = {stop, work};
    SetEvent(work);
    SetEvent(stop);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0);
    ResetEvent(stop);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    CloseHandle(stop);
    CloseHandle(work);
}

TEST(WaitForMultipleObjects, RejectsBadHandlesAndArguments) {
    HANDLE const event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(event));
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);

    HANDLE const live = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(0, &live, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WaitForMultipleObjects(1, &live, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(CreateEventW(nullptr, TRUE, TRUE, L"named"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(live);
}

struct Waiter {
    HANDLE event;
    DWORD result = WAIT_FAILED;
};

DWORD WaitForTheEvent(LPVOID parameter) {
    auto* waiter = static_cast<Waiter*>(parameter);
    waiter->result = WaitForSingleObject(waiter->event, 1000);
    return 0;
}

// Two waiters blocked on the event; the action signals it; returns what each wait answered.
template <class Action>
std::pair<DWORD, DWORD> TwoWaitersAfter(BOOL manualReset, Action action) {
    HANDLE const event = CreateEventW(nullptr, manualReset, FALSE, nullptr);
    Waiter first{event};
    Waiter second{event};
    HANDLE const threads[] = {CreateThread(nullptr, 0, WaitForTheEvent, &first, 0, nullptr),
                              CreateThread(nullptr, 0, WaitForTheEvent, &second, 0, nullptr)};
    // Both threads are blocked in their waits once the clock has moved.
    Sleep(10);
    action(event);
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    CloseHandle(event);
    return {first.result, second.result};
}

TEST(EventSignal, IsHandedToTheWaitersAtTheMomentItIsGiven) {
    EXPECT_EQ(TwoWaitersAfter(FALSE,
                              [](HANDLE event) {
                                  SetEvent(event);
                                  SetEvent(event);
                              }),
              std::make_pair(WAIT_OBJECT_0, WAIT_OBJECT_0));
    const auto oneOfTwo = TwoWaitersAfter(FALSE, [](HANDLE event) { SetEvent(event); });
    EXPECT_EQ(std::min(oneOfTwo.first, oneOfTwo.second), WAIT_OBJECT_0);
    EXPECT_EQ(std::max(oneOfTwo.first, oneOfTwo.second), WAIT_TIMEOUT);
    EXPECT_EQ(TwoWaitersAfter(TRUE,
                              [](HANDLE event) {
                                  SetEvent(event);
                                  ResetEvent(event);
                              }),
              std::make_pair(WAIT_OBJECT_0, WAIT_OBJECT_0));
}

struct Shared {
    CRITICAL_SECTION section;
    int counter = 0;
    ULONGLONG enteredAt = 0;
};

DWORD IncrementMany(LPVOID parameter) {
    auto* shared = static_cast<Shared*>(parameter);
    for (int i = 0; i < 2000; ++i) {
        EnterCriticalSection(&shared->section);
        const int seen = shared->counter;
        if (i % 100 == 0) {
            Sleep(0);
        }
        shared->counter = seen + 1;
        LeaveCriticalSection(&shared->section);
    }
    return 0;
}

TEST(CriticalSection, ExcludesOtherThreads) {
    Shared shared;
    InitializeCriticalSection(&shared.section);
    HANDLE const threads[] = {CreateThread(nullptr, 0, IncrementMany, &shared, 0, nullptr),
                              CreateThread(nullptr, 0, IncrementMany, &shared, 0, nullptr)};
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    EXPECT_EQ(shared.counter, 4000);
    DeleteCriticalSection(&shared.section);
}

DWORD EnterAndRecord(LPVOID parameter) {
    auto* shared = static_cast<Shared*>(parameter);
    EnterCriticalSection(&shared->section);
    shared->enteredAt = GetTickCount64();
    LeaveCriticalSection(&shared->section);
    return 0;
}

DWORD LeaveWithoutEntering(LPVOID parameter) {
    LeaveCriticalSection(&static_cast<Shared*>(parameter)->section);
    return 0;
}

TEST(CriticalSection, ALeaveByAThreadThatDoesNotHoldItChangesNothing) {
    Shared shared;
    InitializeCriticalSection(&shared.section);
    EnterCriticalSection(&shared.section);
    HANDLE const intruder = CreateThread(nullptr, 0, LeaveWithoutEntering, &shared, 0, nullptr);
    WaitForSingleObject(intruder, INFINITE);
    CloseHandle(intruder);
    const ULONGLONG start = GetTickCount64();
    HANDLE const thread = CreateThread(nullptr, 0, EnterAndRecord, &shared, 0, nullptr);
    Sleep(30);
    LeaveCriticalSection(&shared.section);
    WaitForSingleObject(thread, INFINITE);
    EXPECT_EQ(shared.enteredAt, start + 30);
    CloseHandle(thread);
    DeleteCriticalSection(&shared.section);
}

TEST(CriticalSection, IsRecursiveAndBlocksOthersUntilFullyLeft) {
    Shared shared;
    InitializeCriticalSection(&shared.section);
    EnterCriticalSection(&shared.section);
    EnterCriticalSection(&shared.section);
    const ULONGLONG start = GetTickCount64();
    HANDLE const thread = CreateThread(nullptr, 0, EnterAndRecord, &shared, 0, nullptr);
    Sleep(100);
    LeaveCriticalSection(&shared.section);
    Sleep(100);
    LeaveCriticalSection(&shared.section);
    WaitForSingleObject(thread, INFINITE);
    EXPECT_EQ(shared.enteredAt, start + 200);
    CloseHandle(thread);
    DeleteCriticalSection(&shared.section);
}

} // namespace
