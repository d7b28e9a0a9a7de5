#pragma once

#include "platform/framework/CProgressCtrl.h"
#include "threading/Progress.h"

namespace CUsbController {

// The progress of one installation run, reported from the worker thread: every report becomes a window
// message that the user-interface thread delivers to the main dialog or its progress bar.
class MultiThreadedProgress : public Progress {
public:
    MultiThreadedProgress(HWND parentHwnd, CProgressCtrl* progressCtrl);

    void SetRange(int count) override;
    void Step(int count) override;
    void Message(std::wstring text) override;
    CWnd* GetParentWnd() override;

private:
    void PostToProgressBar(UINT message, WPARAM wParam, LPARAM lParam);

    HWND parentHwnd;
    CProgressCtrl* progressCtrl;
    int range = 0;
    int position = 0;
};

} // namespace CUsbController
