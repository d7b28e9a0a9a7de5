/*
 * Checks that the platform's Windows-style thread calls behave as they do on Windows: suspended
 * creation and resume counts, exit codes while a thread runs and after it ends, rejection of
 * non-thread handles, and a last-error value kept per thread. The test and each worker share a
 * small struct through the thread parameter. An event holds the worker alive, so the test can
 * observe it still active before letting it finish.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/base/PlatformClock.h"
#include "platform/base/Synchronization.h"
#include "platform/base/Threads.h"
#include "platform/base/WinError.h"

namespace {

// Written by the worker while the test reads it, hence the atomics; release is a manual-reset
// event the worker blocks on until the test sets it.
struct Probe {
    std::atomic<bool> ran = false;
    std::atomic<DWORD> id = 0;
    HANDLE release = nullptr;
};

// Records its own id and that it ran, then blocks until released; exit code 42 tells a normal
// return apart from STILL_ACTIVE.
DWORD RecordAndWait(LPVOID parameter) {
    auto* probe = static_cast<Probe*>(parameter);
    probe->id = GetCurrentThreadId();
    probe->ran = true;
    WaitForSingleObject(probe->release, INFINITE);
    return 42;
}

TEST(Threads, ASuspendedThreadRunsOnlyOnceResumed) {
    Probe probe;
    probe.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE const thread = CreateThread(nullptr, 0, RecordAndWait, &probe, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    // Gives a thread that wrongly started anyway the time to set ran.
    Sleep(50);
    EXPECT_FALSE(probe.ran);
    // ResumeThread returns the previous suspend count: 1 from CREATE_SUSPENDED, and this resume
    // drops it to zero so the thread runs.
    EXPECT_EQ(ResumeThread(thread), 1u);
    Sleep(10);
    EXPECT_TRUE(probe.ran);
    EXPECT_EQ(probe.id, id);
    EXPECT_NE(id, GetCurrentThreadId());

    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &exitCode));
    EXPECT_EQ(exitCode, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    SetEvent(probe.release);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread, &exitCode));
    EXPECT_EQ(exitCode, 42u);
    // The ended thread's suspend count is 0, so resuming reports 0 rather than failing.
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);
    CloseHandle(probe.release);
}

// An event handle is not a thread: ResumeThread returns (DWORD)-1, and GetExitCodeThread returns
// FALSE with ERROR_INVALID_HANDLE.
TEST(Threads, CallsOnAnEventHandleFail) {
    HANDLE const event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD exitCode = 0;
    EXPECT_EQ(ResumeThread(event), static_cast<DWORD>(-1));
    EXPECT_FALSE(GetExitCodeThread(event, &exitCode));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(event);
}

// Sets this thread's last error and returns it as the exit code, so the test can compare it with
// its own.
DWORD SetErrorAndReturnIt(LPVOID) {
    SetLastError(ERROR_GEN_FAILURE);
    return GetLastError();
}

TEST(Threads, TheLastErrorBelongsToEachThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    HANDLE const thread = CreateThread(nullptr, 0, SetErrorAndReturnIt, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeThread(thread, &exitCode);
    EXPECT_EQ(exitCode, ERROR_GEN_FAILURE);
    // The worker's SetLastError left the main thread's ERROR_ACCESS_DENIED untouched.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(thread);
}

} // namespace
