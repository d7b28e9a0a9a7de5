#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingWindow.h"
#include "platform/base/Threads.h"
#include "platform/window/Robot.h"
#include "threading/MultiThreadedProgress.h"
#include "threading/RegisteredMessages.h"
#include "threading/wruntime_error.h"

namespace {

using CUsbController::MultiThreadedProgress;
using Received = RecordingWindow::Received;

class ProgressTest : public testing::Test {
protected:
    ProgressTest() {
        dialog.Attach(dialogWindow.Handle());
        bar.Attach(barWindow.Handle());
    }

    // The progress bar messages that reached the bar, as (message, wParam, lParam).
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> BarMessages() const {
        std::vector<std::tuple<UINT, WPARAM, LPARAM>> messages;
        for (const Received& message : barWindow.Messages()) {
            messages.emplace_back(message.message, message.wParam, message.lParam);
        }
        return messages;
    }

    RecordingWindow dialogWindow;
    RecordingWindow barWindow;
    CWnd dialog;
    CProgressCtrl bar;
};

TEST_F(ProgressTest, ANewRunStartsWithAnEmptyBarAndStepsPostTheRunningSum) {
    MultiThreadedProgress progress(dialog.GetSafeHwnd(), &bar);
    PumpMessagesFor(2);
    EXPECT_EQ(BarMessages(), (std::vector<std::tuple<UINT, WPARAM, LPARAM>>{{PBM_SETRANGE32, 0, 0}}));

    progress.SetRange(10);
    progress.Step(1);
    progress.Step(1);
    progress.Step(1);
    progress.SetRange(5);
    progress.Step(2);
    PumpMessagesFor(2);
    EXPECT_EQ(BarMessages(), (std::vector<std::tuple<UINT, WPARAM, LPARAM>>{{PBM_SETRANGE32, 0, 0},
                                                                            {PBM_SETRANGE32, 0, 10},
                                                                            {PBM_SETPOS, 1, 0},
                                                                            {PBM_SETPOS, 2, 0},
                                                                            {PBM_SETPOS, 3, 0},
                                                                            {PBM_SETRANGE32, 0, 5},
                                                                            {PBM_SETPOS, 2, 0}}));
    EXPECT_TRUE(dialogWindow.Messages().empty());
}

TEST_F(ProgressTest, MessagesAreFormatsAndTheLastAcceptedLineIsTheResult) {
    MultiThreadedProgress progress(dialog.GetSafeHwnd(), &bar);
    progress.MessageF(L"Configuring for: %s", std::wstring(L"Strata 12"));
    progress.MessageF(L"Programming %d%% done", 100);
    EXPECT_THROW(progress.MessageF(L"Broken %d"), std::invalid_argument);
    PumpMessagesFor(2);
    EXPECT_EQ(dialogWindow.Lines(),
              (std::vector<std::wstring>{L"Configuring for: Strata 12", L"Programming 100% done"}));
    EXPECT_EQ(progress.GetResultText(), L"Programming 100% done");
    EXPECT_EQ(progress.GetParentWnd(), &dialog);
    EXPECT_EQ(progress.GetParentHwnd(), dialog.GetSafeHwnd());
}

TEST_F(ProgressTest, AfterAbortNothingMoreIsReportedAndTheResultIsUserAborted) {
    MultiThreadedProgress progress(dialog.GetSafeHwnd(), &bar);
    progress.MessageF(L"Programming");
    EXPECT_NO_THROW(progress.CheckAbort());
    progress.Abort();
    progress.Abort();
    progress.MessageF(L"User abort.");
    progress.SetRange(3);
    progress.Step(1);
    PumpMessagesFor(2);

    EXPECT_EQ(dialogWindow.Lines(), (std::vector<std::wstring>{L"Programming", L"Aborting..."}));
    EXPECT_EQ(BarMessages().size(), 1u);
    EXPECT_TRUE(progress.IsAborted());
    EXPECT_EQ(progress.GetResultText(), L"User Aborted!");
    try {
        progress.CheckAbort();
        ADD_FAILURE() << "CheckAbort did not throw";
    } catch (const CUsbController::wruntime_error& error) {
        EXPECT_STREQ(error.what(), "User Abort");
        EXPECT_EQ(error.wwhat(), L"User Abort");
    }
}

DWORD LogManyLines(LPVOID parameter) {
    auto* progress = static_cast<MultiThreadedProgress*>(parameter);
    for (int line = 0; line < 500; ++line) {
        progress->MessageF(L"line %d", line);
        progress->Step(1);
    }
    return 0;
}

TEST_F(ProgressTest, AbortWhileTheWorkerLogsLeavesAConsistentEnd) {
    MultiThreadedProgress progress(dialog.GetSafeHwnd(), &bar);
    HANDLE const worker = CreateThread(nullptr, 0, LogManyLines, &progress, 0, nullptr);
    progress.Abort();
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    PumpMessagesFor(2);

    const std::vector<std::wstring> lines = dialogWindow.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), L"Aborting..."), 1);
    EXPECT_EQ(progress.GetResultText(), L"User Aborted!");
}

TEST_F(ProgressTest, AMessageBoxWithoutCaptionCarriesTheProductName) {
    MultiThreadedProgress progress(dialog.GetSafeHwnd(), &bar);
    struct Shown {
        MultiThreadedProgress* progress;
        int result = 0;
    } shown{&progress};
    HANDLE const thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            auto* shown = static_cast<Shown*>(parameter);
            shown->result = shown->progress->ShowMessageBox(L"Replace the firmware?", L"", MB_YESNO);
            return 0;
        },
        &shown, 0, nullptr);

    HWND const box = Robot::WaitForTopLevelWindow(L"CorvexRoomCorrection", 1000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Robot::MessageBoxText(box), L"Replace the firmware?");
    EXPECT_EQ(GetWindow(box, GW_OWNER), dialog.GetSafeHwnd());
    Robot::PressMessageBoxButton(box, IDNO);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(shown.result, IDNO);
}

} // namespace
