#include "platform/framework/CWinApp.h"

#include <array>
#include <atomic>

#include "platform/framework/CWnd.h"
#include "platform/system/LibLoaderApi.h"
#include "platform/window/MessageBox.h"

namespace {

std::atomic<CWinApp*> application = nullptr;

// The program file's name without its folder and extension.
std::wstring ProgramName() {
    std::array<wchar_t, 4096> path{};
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::wstring name(path.data(), length < path.size() ? length : 0);
    if (const auto folder = name.find_last_of(L"\\/"); folder != std::wstring::npos) {
        name.erase(0, folder + 1);
    }
    if (const auto extension = name.rfind(L'.'); extension != std::wstring::npos && extension != 0) {
        name.erase(extension);
    }
    return name;
}

} // namespace

CWinApp::CWinApp(LPCWSTR appName) : m_pszAppName(appName != nullptr ? appName : L"") {
    m_bAutoDelete = FALSE;
    application = this;
}

CWinApp::~CWinApp() {
    CWinApp* self = this;
    application.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

CWinApp* AfxGetApp() {
    return application;
}

CWnd* AfxGetMainWnd() {
    CWinApp* const app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
    return GetModuleHandleW(nullptr);
}

std::wstring AfxGetAppName() {
    CWinApp* const app = AfxGetApp();
    return app != nullptr ? app->m_pszAppName : std::wstring();
}

BOOL AfxWinInit() {
    CWinApp* const app = AfxGetApp();
    if (app == nullptr) {
        return FALSE;
    }
    if (app->m_pszAppName.empty()) {
        app->m_pszAppName = ProgramName();
    }
    platform::window::SetDefaultMessageBoxCaption(app->m_pszAppName);
    return TRUE;
}

int AfxWinMain() {
    CWinApp* const app = AfxGetApp();
    if (app == nullptr || !AfxWinInit()) {
        return -1;
    }
    app->InitInstance();
    return app->ExitInstance();
}
