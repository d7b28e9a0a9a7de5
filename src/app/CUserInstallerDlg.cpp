#include "app/CUserInstallerDlg.h"

#include <stdexcept>
#include <string>

#include "platform/framework/CDC.h"
#include "platform/framework/CMenu.h"
#include "platform/framework/CWinApp.h"
#include "resources/strings/ResourceIds.h"
#include "threading/RegisteredMessages.h"
#include "ui/CAboutDlg.h"
#include "ui/ProductTexts.h"

namespace {

constexpr wchar_t instructions[] =
    L"Configuration/Upgrade Instructions:\r\n"
    L"(1) Disconnect any RCA/XLR inputs on your Strata Subwoofer Amplifier.\r\n"
    L"(2) Connect your Strata Subwoofer Amplifier to the PC via USB.\r\n"
    L"(3) Connect the Strata Subwoofer Amplifier to AC power.\r\n"
    L"(4) If Upgrading Software only, Click \u201CInstall Software Now\u201D.\r\n"
    L"(5) To configure the Strata Subwoofer Amplifier for the specific application, check the 'Configure "
    L"Strata Subwoofer Amplifier' box. You will be prompted to select the desired configuration during the "
    L"installation procedure.\r\n"
    L"(6) If the installation fails please try it again.";

constexpr wchar_t customizeText[] = L"Configure Strata Subwoofer Amplifier";
constexpr wchar_t aboutItemText[] = L"About...";
constexpr wchar_t succeededText[] = L"Installation completed successfully!";
constexpr wchar_t failedText[] = L"Installation failed!\r\n\r\nReason:\r\n";

} // namespace

CUserInstallerDlg::CUserInstallerDlg() : CDialog(IDD_USERINSTALLER_DIALOG, nullptr) {
    CWinThread* const thread = worker.Start();
    if (thread == nullptr) {
        // Without its worker the dialog could start runs that never end.
        throw std::runtime_error("the installation worker cannot be started");
    }
    thread->ResumeThread();
    icon = LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

// The members go in the reverse order of their declaration: the worker, the run's progress, the controls.
CUserInstallerDlg::~CUserInstallerDlg() = default;

void CUserInstallerDlg::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_PROGRESS, progressBar);
    DDX_Control(exchange, IDC_LOG, logEdit);
    DDX_Control(exchange, IDC_INSTALL, installButton);
    DDX_Control(exchange, IDC_ABORT, abortButton);
    DDX_Control(exchange, IDC_INSTRUCTIONS, instructionsEdit);
    DDX_Control(exchange, IDC_CUSTOMIZE, customizeCheck);
}

const MessageMap* CUserInstallerDlg::GetMessageMap() const {
    static const MessageMap map(
        CDialog::ThisMessageMap(),
        {
            ON_WM_SYSCOMMAND(&CUserInstallerDlg::OnSysCommand),
            ON_WM_PAINT(&CUserInstallerDlg::OnPaint),
            ON_WM_QUERYDRAGICON(&CUserInstallerDlg::OnQueryDragIcon),
            ON_BN_CLICKED(IDC_INSTALL, &CUserInstallerDlg::OnInstall),
            ON_REGISTERED_MESSAGE(Threading::UM_DONE, &CUserInstallerDlg::OnDone),
            ON_BN_CLICKED(IDC_ABORT, &CUserInstallerDlg::OnAbort),
            ON_REGISTERED_MESSAGE(Threading::UM_SET_DISPLAY_STRING, &CUserInstallerDlg::OnSetDisplayString),
            ON_BN_CLICKED(IDC_ABOUT, &CUserInstallerDlg::OnAbout),
        });
    return &map;
}

BOOL CUserInstallerDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(GetConfiguratorNameAndVersion().c_str());
    abortButton.EnableWindow(FALSE);
    if (CMenu* const systemMenu = GetSystemMenu(FALSE)) {
        systemMenu->AppendMenu(MF_SEPARATOR);
        systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutItemText);
    }
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    instructionsEdit.SetWindowText((GetTitleAndVersion() + L"\r\n\r\n" + instructions).c_str());
    customizeCheck.SetValuePtr(&changeCustomizations);
    customizeCheck.SetWindowText(customizeText);
    customizeCheck.ShowWindow(SW_SHOW);
    return TRUE;
}

void CUserInstallerDlg::OnOK() {
    if (!progress) {
        CDialog::OnOK();
    }
}

void CUserInstallerDlg::OnCancel() {
    if (!progress) {
        CDialog::OnCancel();
    }
}

void CUserInstallerDlg::OnInstall() {
    ShowRunning(true);
    success = TRUE;
    // The new progress clears the bar as it is made; the log keeps the lines of earlier runs.
    progress = std::make_unique<CUsbController::MultiThreadedProgress>(m_hWnd, &progressBar);
    worker.Post(&CUserInstallerDlg::InstallProc, this, progress.get());
}

void CUserInstallerDlg::OnAbort() {
    if (progress) {
        progress->Abort();
    }
}

void CUserInstallerDlg::OnAbout() {
    CAboutDlg about;
    about.DoModal();
}

void CUserInstallerDlg::OnSysCommand(UINT id, LPARAM lParam) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        OnAbout();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

void CUserInstallerDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    RECT client{};
    GetClientRect(&client);
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, icon);
}

HCURSOR CUserInstallerDlg::OnQueryDragIcon() {
    return icon;
}

LRESULT CUserInstallerDlg::OnSetDisplayString(WPARAM, LPARAM lParam) {
    const std::unique_ptr<std::wstring> line(reinterpret_cast<std::wstring*>(lParam));
    const std::wstring text = line ? *line + L"\r\n" : std::wstring();
    // Whatever the user selected, the line goes at the end, where the caret then stands and the log scrolls.
    logEdit.SetSel(0, -1);
    logEdit.SetSel(-1, 0);
    logEdit.ReplaceSel(text.c_str(), FALSE);
    return 0;
}

LRESULT CUserInstallerDlg::OnDone(WPARAM, LPARAM) {
    // Only a run ends with UM_DONE, and a run always has its progress; anything else has nothing to report.
    if (!progress) {
        return 0;
    }
    if (success) {
        MessageBox(succeededText, nullptr, MB_OK);
    } else {
        MessageBox((failedText + progress->GetResultText()).c_str(), nullptr, MB_OK | MB_ICONERROR);
    }
    progress.reset();
    ShowRunning(false);
    return 0;
}

void CUserInstallerDlg::ShowRunning(bool running) {
    installButton.EnableWindow(!running);
    abortButton.EnableWindow(running);
    customizeCheck.EnableWindow(!running);
}
