#pragma once

#include "platform/framework/CWinThread.h"

// The application object. At most one exists at a time; its thread's main window is the application's
// main window.
class CWinApp : public CWinThread {
public:
    CWinApp();
    ~CWinApp() override;
};

CWinApp* AfxGetApp();
// The application's main window, or null when there is no application or it has no main window.
CWnd* AfxGetMainWnd();
