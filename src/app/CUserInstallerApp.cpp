#include "app/CUserInstallerApp.h"

#include "app/CUserInstallerDlg.h"
#include "platform/window/CommCtrl.h"

BOOL CUserInstallerApp::InitInstance() {
    // Every class of the common controls, the progress bar among them.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    CUserInstallerDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
