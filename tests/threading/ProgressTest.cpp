#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "LogWindow.h"
#include "platform/window/Robot.h"
#include "threading/MultiThreadedProgress.h"
#include "threading/wruntime_error.h"

namespace {

using CUsbController::MultiThreadedProgress;
using BarMessages = std::vector<std::tuple<UINT, WPARAM, LPARAM>>;

class ProgressTest : public testing::Test {
protected:
    ProgressTest() {
        dialog.Attach(dialogWindow.Handle());
        bar.Attach(barWindow.Handle());
    }

    BarMessages BarGot() const { return barWindow.Messages(PBM_SETPOS, PBM_SETRANGE32); }
    BarMessages DialogGotForTheBar() const { return dialogWindow.Messages(PBM_SETPOS, PBM_SETRANGE32); }

    LogWindow dialogWindow;
    LogWindow barWindow;
    CWnd dialog;
    CProgressCtrl bar;
};

TEST_F(ProgressTest, ANewRunStartsWithAnEmptyBarAndStepsPostTheRunningSum) {
    MultiThreadedProgress progress(dialog.GetSafeHwnd(), &bar);
    PumpFor(2);
    EXPECT_EQ(BarGot(), (BarMessages{{PBM_SETRANGE32, 0, 0}}));

    progress.SetRange(10);
    progress.Step(1);
    progress.Step(1);
    progress.Step(1);
    progress.SetRange(5);
    progress.Step(2);
    PumpFor(2);
    EXPECT_EQ(BarGot(), (BarMessages{{PBM_SETRANGE32, 0, 0},
                                     {PBM_SETRANGE32, 0, 10},
                                     {PBM_SETPOS, 1, 0},
                                     {PBM_SETPOS, 2, 0},
                                     {PBM_SETPOS, 3, 0},
                                     {PBM_SETRANGE32, 0, 5},
                                     {PBM_SETPOS, 2, 0}}));
    EXPECT_TRUE(DialogGotForTheBar().empty());
}

TEST_F(ProgressTest, WithoutABarWindowCountsReachNoWindowAtAll) {
    CProgressCtrl unattached;
    MultiThreadedProgress progress(dialog.GetSafeHwnd(), &unattached);
    progress.SetRange(4);
    progress.Step(1);
    progress.MessageF(L"still logged");
    PumpFor(2);
    EXPECT_TRUE(DialogGotForTheBar().empty());
    EXPECT_EQ(dialogWindow.Lines(), (std::vector<std::wstring>{L"still logged"}));
}

TEST_F(ProgressTest, MessagesAreFormatsAndTheLastAcceptedLineIsTheResult) {
    MultiThreadedProgress progress(dialog.GetSafeHwnd(), &bar);
    progress.MessageF(L"Configuring for: %s", std::wstring(L"Strata 12"));
    progress.MessageF(L"Programming %d%% done", 100);
    EXPECT_THROW(progress.MessageF(L"Broken %d"), std::invalid_argument);
    PumpFor(2);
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
    PumpFor(2);

    EXPECT_EQ(dialogWindow.Lines(), (std::vector<std::wstring>{L"Programming", L"Aborting..."}));
    EXPECT_EQ(BarGot().size(), 1u);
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

// The race between the worker's lines and Abort is what ThreadSanitizer (./x tsan) watches here; this test
// checks that whatever interleaving happened, the log stays a clean prefix followed by one "Aborting...".
TEST_F(ProgressTest, AbortWhileTheWorkerLogsLeavesAConsistentLog) {
    MultiThreadedProgress progress(dialog.GetSafeHwnd(), &bar);
    {
        TestThread worker([&] {
            for (int line = 0; line < 500; ++line) {
                progress.MessageF(L"line %d", line);
                progress.Step(1);
            }
        });
        progress.Abort();
    }
    PumpFor(2);

    const std::vector<std::wstring>& lines = dialogWindow.Lines();
    ASSERT_EQ(std::count(lines.begin(), lines.end(), L"Aborting..."), 1);
    int expected = 0;
    for (const std::wstring& line : lines) {
        if (line != L"Aborting...") {
            EXPECT_EQ(line, L"line " + std::to_wstring(expected++));
        }
    }
    EXPECT_EQ(progress.GetResultText(), L"User Aborted!");
}

TEST_F(ProgressTest, AMessageBoxWithoutCaptionCarriesTheProductName) {
    MultiThreadedProgress progress(dialog.GetSafeHwnd(), &bar);
    int result = 0;
    TestThread asking([&] { result = progress.ShowMessageBox(L"Replace the firmware?", L"", MB_YESNO); });

    HWND const box = Robot::WaitForTopLevelWindow(L"CorvexRoomCorrection", 1000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Robot::MessageBoxText(box), L"Replace the firmware?");
    EXPECT_EQ(GetWindow(box, GW_OWNER), dialog.GetSafeHwnd());
    EXPECT_TRUE(Robot::PressMessageBoxButton(box, IDNO));
    asking.Join();
    EXPECT_EQ(result, IDNO);
}

} // namespace
