#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "RecordingWindow.h"
#include "platform/base/Threads.h"
#include "platform/framework/CWinApp.h"
#include "platform/framework/CWnd.h"
#include "threading/RegisteredMessages.h"
#include "threading/WndMsgQueue.h"

// The queue must free a log line that can no longer be delivered. The only way to see that from outside
// is to watch the global deallocation of that one string.
namespace {
std::atomic<void*> watchedAllocation = nullptr;
std::atomic<bool> watchedAllocationFreed = false;
} // namespace

// Both replacements go through malloc and free; the compiler cannot see that they belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (void* const pointer = std::malloc(size == 0 ? 1 : size)) {
        return pointer;
    }
    throw std::bad_alloc();
}

void operator delete(void* pointer) noexcept {
    if (pointer != nullptr && pointer == watchedAllocation.load()) {
        watchedAllocationFreed = true;
    }
    std::free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept {
    operator delete(pointer);
}

#pragma GCC diagnostic pop

namespace {

using Threading::UM_DONE;
using Threading::UM_SET_DISPLAY_STRING;
using Threading::WND_MSG;

TEST(RegisteredMessages, HaveTheirFixedNamesAndDistinctNumbers) {
    EXPECT_EQ(UM_SET_DISPLAY_STRING,
              RegisterWindowMessageW(L"UM_SET_DISPLAY_STRING-{F104D146-2E3F-4d35-9A07-1BCE83D4A0C9}"));
    EXPECT_EQ(UM_DONE, RegisterWindowMessageW(L"UM_DONE-{F104D146-2E3F-4d35-9A07-1BCE83D4A0C9}"));
    const UINT valueChanged =
        RegisterWindowMessageW(L"UM_VALUE_CHANGED-{4A85C2E3-4C4D-480e-A6FF-97E7804B09C0}");
    for (UINT message : {UM_SET_DISPLAY_STRING, UM_DONE, valueChanged}) {
        EXPECT_GE(message, 0xC000u);
        EXPECT_LE(message, 0xFFFFu);
    }
    EXPECT_NE(UM_SET_DISPLAY_STRING, UM_DONE);
    EXPECT_NE(UM_DONE, valueChanged);
    EXPECT_NE(UM_SET_DISPLAY_STRING, valueChanged);
}

TEST(WndMsgQueue, DeliversOnlyInTheMainThreadsLoopInPostingOrder) {
    RecordingWindow window;
    WndMsgQueue::Post(new WND_MSG(window.Handle(), UM_DONE, 1, 0));
    WndMsgQueue::Post(nullptr);
    HANDLE const poster = CreateThread(
        nullptr, 0,
        [](LPVOID hwnd) -> DWORD {
            WndMsgQueue::Post(new WND_MSG(static_cast<HWND>(hwnd), UM_DONE, 2, 0));
            // This thread's own loop must not deliver anything.
            PumpMessagesFor(20);
            return 0;
        },
        window.Handle(), 0, nullptr);
    WaitForSingleObject(poster, INFINITE);
    CloseHandle(poster);
    WndMsgQueue::Post(new WND_MSG(window.Handle(), UM_DONE, 3, 0));

    // Not pumping: nothing arrives, however long the main thread is busy.
    Sleep(50);
    EXPECT_TRUE(window.Messages().empty());

    PumpMessagesFor(2);
    ASSERT_EQ(window.Messages().size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(window.Messages()[index].wParam, index + 1);
        EXPECT_EQ(window.Messages()[index].thread, GetCurrentThreadId());
    }
}

TEST(WndMsgQueue, ARecordWithoutAWindowReachesTheApplicationsMainWindow) {
    RecordingWindow window;
    CWnd mainWnd;
    mainWnd.Attach(window.Handle());
    {
        CWinApp app;
        app.m_pMainWnd = &mainWnd;
        WndMsgQueue::Post(new WND_MSG(nullptr, UM_DONE, 7, 0));
        PumpMessagesFor(2);
    }
    ASSERT_EQ(window.Messages().size(), 1u);
    EXPECT_EQ(window.Messages()[0].message, UM_DONE);
    EXPECT_EQ(window.Messages()[0].wParam, 7u);
}

TEST(WndMsgQueue, ALogLineForAWindowThatIsGoneIsFreed) {
    HWND gone = nullptr;
    {
        RecordingWindow window;
        gone = window.Handle();
    }
    auto* line = new std::wstring(L"lost line");
    watchedAllocation = line;
    WndMsgQueue::Post(new WND_MSG(gone, UM_SET_DISPLAY_STRING, 0, reinterpret_cast<LPARAM>(line)));
    PumpMessagesFor(2);
    EXPECT_TRUE(watchedAllocationFreed);
    watchedAllocation = nullptr;
}

TEST(WndMsgQueue, RecordsFromManyThreadsAllArriveAndEachThreadsStayInOrder) {
    RecordingWindow window;
    constexpr int perThread = 200;
    auto postMany = [](LPVOID parameter) -> DWORD {
        auto* hwnd = static_cast<HWND>(parameter);
        const WPARAM base = GetCurrentThreadId() * 1000;
        for (int index = 0; index < perThread; ++index) {
            WndMsgQueue::Post(new WND_MSG(hwnd, UM_DONE, base + index, 0));
        }
        return 0;
    };
    HANDLE const threads[] = {CreateThread(nullptr, 0, postMany, window.Handle(), 0, nullptr),
                              CreateThread(nullptr, 0, postMany, window.Handle(), 0, nullptr)};
    // Deliveries go on while the threads post.
    PumpMessagesFor(5);
    WaitForMultipleObjects(1, &threads[0], FALSE, INFINITE);
    WaitForMultipleObjects(1, &threads[1], FALSE, INFINITE);
    PumpMessagesFor(2);
    for (HANDLE thread : threads) {
        CloseHandle(thread);
    }
    std::map<WPARAM, WPARAM> nextPerThread;
    std::size_t count = 0;
    for (const auto& message : window.Messages()) {
        const WPARAM thread = message.wParam / 1000;
        EXPECT_EQ(message.wParam % 1000, nextPerThread[thread]++);
        ++count;
    }
    EXPECT_EQ(count, 2u * perThread);
}

} // namespace
