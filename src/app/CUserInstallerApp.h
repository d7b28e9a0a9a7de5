#pragma once

#include "platform/framework/CWinApp.h"

// The application object: it runs the main dialog, and the program ends when the dialog closes. Given no
// name, it is named after the program file, which is then the caption of every message box shown without
// one. It keeps no state: the installer's whole state lives in the dialog.
class CUserInstallerApp : public CWinApp {
public:
    CUserInstallerApp() = default;
    ~CUserInstallerApp() override = default;

    // Runs the main dialog modally on the calling (main) thread and answers FALSE, so that the program ends
    // once the dialog and its worker are gone.
    BOOL InitInstance() override;
};
