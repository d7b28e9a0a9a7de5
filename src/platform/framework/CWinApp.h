#pragma once

#include <string>

#include "platform/framework/CWinThread.h"

// The application object. At most one exists at a time; its thread's main window is the application's
// main window.
class CWinApp : public CWinThread {
public:
    // Without a name the application is named after its program file (AfxWinInit).
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    // The program's own start, on the main thread. A dialog-based program runs its dialog here and answers
    // FALSE: the framework has no message loop of its own to enter, so the program then ends.
    virtual BOOL InitInstance();
    // The program's exit code.
    virtual int ExitInstance();

    std::wstring m_pszAppName;
};

CWinApp* AfxGetApp();
// The application's main window, or null when there is no application or it has no main window.
CWnd* AfxGetMainWnd();
// The program's module, whose resources the framework loads (dialog templates, icons, strings).
HINSTANCE AfxGetInstanceHandle();
// The application's name, or empty without an application.
std::wstring AfxGetAppName();
// The framework's start, before the application runs: names an application that was given no name after
// the program's file without its folder and extension, and makes that name the caption of every message
// box shown without one. Returns FALSE without an application.
BOOL AfxWinInit();
// The program's start after static initialisation, as a Windows program's entry hands over to the
// framework: initialises the framework, runs the application object and returns the exit code (-1 without
// an application object). The program's command line is not looked at.
int AfxWinMain();
