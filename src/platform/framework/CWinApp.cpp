#include "platform/framework/CWinApp.h"

#include <atomic>

namespace {

std::atomic<CWinApp*> application = nullptr;

} // namespace

CWinApp::CWinApp() {
    m_bAutoDelete = FALSE;
    application = this;
}

CWinApp::~CWinApp() {
    CWinApp* self = this;
    application.compare_exchange_strong(self, nullptr);
}

CWinApp* AfxGetApp() {
    return application;
}

CWnd* AfxGetMainWnd() {
    CWinApp* const app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}
