#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/PlatformClock.h"
#include "platform/base/Synchronization.h"
#include "platform/base/Threads.h"
#include "platform/window/Robot.h"
#include "threading/ThreadHandler.h"

namespace {

// An owner whose tasks record what happened, on which thread and at which platform time.
class Worker {
public:
    Worker() { InitializeCriticalSection(&lock); }
    ~Worker() {
        DeleteCriticalSection(&lock);
        CloseHandle(idle);
    }

    void Record(const std::string& entry) {
        EnterCriticalSection(&lock);
        log.push_back(entry);
        LeaveCriticalSection(&lock);
    }
    std::vector<std::string> Log() {
        EnterCriticalSection(&lock);
        std::vector<std::string> copy = log;
        LeaveCriticalSection(&lock);
        return copy;
    }

    // Returns a value, as the installer's tasks do; the handler ignores it.
    int Task(int number) {
        taskThread = GetCurrentThreadId();
        Record("start " + std::to_string(number));
        Sleep(10);
        Record("end " + std::to_string(number));
        return 0;
    }
    void SignalIdle(int) { SetEvent(idle); }
    void SlowTask(int milliseconds) {
        Sleep(static_cast<DWORD>(milliseconds));
        Record("slept " + std::to_string(milliseconds));
    }
    void Abandon(int) { throw CUsbController::wruntime_error(L"User Abort"); }
    void Fail(int) { throw std::logic_error("unexpected"); }

    std::atomic<DWORD> taskThread = 0;
    HANDLE const idle = CreateEventW(nullptr, FALSE, FALSE, nullptr);

private:
    CRITICAL_SECTION lock;
    std::vector<std::string> log;
};

using Handler = Threading::ThreadHandler<Worker, int>;

class ThreadHandlerTest : public testing::Test {
protected:
    void StartHandler() {
        CWinThread* const thread = handler->Start();
        ASSERT_NE(thread, nullptr);
        thread->ResumeThread();
    }
    // Both tasks are queued before the thread first wakes up, so it sees them in one wake-up.
    void StartHandlerWith(Handler::Function first, Handler::Function second) {
        CWinThread* const thread = handler->Start();
        ASSERT_NE(thread, nullptr);
        handler->Post(first, &worker, 1);
        handler->Post(second, &worker, 2);
        thread->ResumeThread();
    }
    // Posts a task that lets the test wait until everything posted before it has run.
    void WaitUntilIdle() {
        handler->Post(&Worker::SignalIdle, &worker, 0);
        ASSERT_EQ(WaitForSingleObject(worker.idle, 5000), WAIT_OBJECT_0);
    }

    Worker worker;
    std::unique_ptr<Handler> handler = std::make_unique<Handler>();
};

TEST_F(ThreadHandlerTest, TasksRunOneAfterAnotherInPostingOrderOnTheHandlersThread) {
    StartHandler();
    handler->Post(&Worker::Task, &worker, 1);
    handler->Post(&Worker::Task, &worker, 2);
    handler->Post(nullptr, &worker, 3);
    WaitUntilIdle();
    EXPECT_EQ(worker.Log(), (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2"}));
    EXPECT_NE(worker.taskThread, GetCurrentThreadId());
}

TEST_F(ThreadHandlerTest, IsBusyExactlyWhileATaskRuns) {
    StartHandler();
    EXPECT_FALSE(handler->busy);
    handler->Post(&Worker::SlowTask, &worker, 100);
    Sleep(50);
    EXPECT_TRUE(handler->busy);
    Sleep(100);
    EXPECT_FALSE(handler->busy);
}

TEST_F(ThreadHandlerTest, AnAbandonedTaskIsSilentAndTheNextOneRuns) {
    StartHandler();
    handler->Post(&Worker::Abandon, &worker, 1);
    handler->Post(&Worker::Task, &worker, 2);
    WaitUntilIdle();
    EXPECT_EQ(worker.Log(), (std::vector<std::string>{"start 2", "end 2"}));
    EXPECT_EQ(Robot::FindTopLevelWindow(L"Error"), nullptr);
}

TEST_F(ThreadHandlerTest, AnyOtherExceptionShowsTheErrorBoxAndTheThreadServesLaterPosts) {
    StartHandlerWith(&Worker::Fail, &Worker::Task);

    HWND const box = Robot::WaitForTopLevelWindow(L"Error", 1000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Robot::MessageBoxText(box),
              L"Unhandled exception. Application termination is highly recommended.");
    EXPECT_EQ(Robot::MessageBoxIcon(box), MB_ICONERROR);
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    EXPECT_TRUE(Robot::PressMessageBoxButton(box, IDOK));

    // The queue stopped at the failure: the task behind it waits for the next wake-up of the thread.
    Sleep(100);
    EXPECT_TRUE(worker.Log().empty());
    WaitUntilIdle();
    EXPECT_EQ(worker.Log(), (std::vector<std::string>{"start 2", "end 2"}));
}

TEST_F(ThreadHandlerTest, ASecondStartKeepsTheOneThreadThereIs) {
    CWinThread* const thread = handler->Start();
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(handler->Start(), thread);
    thread->ResumeThread();
    handler->Post(&Worker::Task, &worker, 1);
    WaitUntilIdle();
    EXPECT_EQ(worker.Log(), (std::vector<std::string>{"start 1", "end 1"}));
}

TEST_F(ThreadHandlerTest, DestroyingAnIdleHandlerReturnsAtOnce) {
    StartHandler();
    WaitUntilIdle();
    const ULONGLONG start = GetTickCount64();
    handler.reset();
    EXPECT_EQ(GetTickCount64(), start);
}

TEST_F(ThreadHandlerTest, DestroyingABusyHandlerWaitsForEveryTaskAlreadyQueued) {
    StartHandler();
    handler->Post(&Worker::SlowTask, &worker, 500);
    handler->Post(&Worker::SlowTask, &worker, 200);
    Sleep(1);
    const ULONGLONG start = GetTickCount64();
    handler.reset();
    EXPECT_EQ(GetTickCount64() - start, 699u);
    EXPECT_EQ(worker.Log(), (std::vector<std::string>{"slept 500", "slept 200"}));
}

TEST_F(ThreadHandlerTest, DestroyingAHandlerThatWasNeverResumedReturns) {
    ASSERT_NE(handler->Start(), nullptr);
    handler->Post(&Worker::Task, &worker, 1);
    handler.reset();
    EXPECT_TRUE(worker.Log().empty());
}

TEST_F(ThreadHandlerTest, DestroyingAHandlerThatNeverStartedReturns) {
    handler->Post(&Worker::Task, &worker, 1);
    handler.reset();
    EXPECT_TRUE(worker.Log().empty());
}

} // namespace
