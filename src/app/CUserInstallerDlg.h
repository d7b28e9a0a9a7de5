#pragma once

#include <memory>

#include "platform/framework/CButton.h"
#include "platform/framework/CDialog.h"
#include "platform/framework/CEdit.h"
#include "platform/framework/CProgressCtrl.h"
#include "threading/MultiThreadedProgress.h"
#include "threading/ThreadHandler.h"
#include "ui/BCheck.h"

namespace CUsbController {
class CUsbProgrammer;
}

// The installer's main window: instructions, the Install and Abort buttons, the customization check box,
// the log of this and earlier runs and a progress bar. Its handlers run on the user-interface thread; an
// installation run (InstallProc) runs on its worker and reaches the window only through queued messages and
// the two modal dialogs it owns. It refuses to close while a run is in progress.
class CUserInstallerDlg : public CDialog {
public:
    // Starts the worker at once: it waits, idle, for the runs of the dialog's whole life.
    CUserInstallerDlg();
    // The worker first (it is told to stop and waited for), then the run's progress, then the controls.
    ~CUserInstallerDlg() override;

    const MessageMap* GetMessageMap() const override;
    BOOL OnInitDialog() override;
    // Both do nothing while a run is in progress.
    void OnOK() override;
    void OnCancel() override;

    void OnInstall();
    void OnAbort();
    void OnAbout();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    // lParam: a heap log line that this handler frees, or null for nothing to add.
    LRESULT OnSetDisplayString(WPARAM wParam, LPARAM lParam);
    LRESULT OnDone(WPARAM wParam, LPARAM lParam);

    // One installation run, on the worker: finds and opens an amplifier, settles its customization, programs
    // it and posts UM_DONE after every object of the run is gone, whatever happened. Always 0.
    int InstallProc(CUsbController::Progress* progress);

    HICON icon;
    CProgressCtrl progressBar;
    CEdit logEdit;
    CButton installButton;
    // Written by the worker when its run fails, read here once UM_DONE has arrived.
    BOOL success = FALSE;
    CButton abortButton;
    CEdit instructionsEdit;
    CustomControls::BCheck customizeCheck;
    // Read by the worker; the check box is disabled while a run could read it.
    BOOL changeCustomizations = FALSE;
    // Set exactly from the start of a run until its result box has been closed.
    std::unique_ptr<CUsbController::MultiThreadedProgress> progress;
    Threading::ThreadHandler<CUserInstallerDlg, CUsbController::Progress*> worker;

protected:
    void DoDataExchange(CDataExchange* exchange) override;

private:
    // The steps of a run that can fail; a failure throws after logging its reason.
    void RunInstallation(CUsbController::Progress& progress);
    int ChooseCustomization(CUsbController::CUsbProgrammer& programmer, CUsbController::Progress& progress);
    // The buttons and the check box as they are while a run is in progress, or while none is.
    void ShowRunning(bool running);
};
