/*
 * Builds the test dialog from a template and fills it the same way whether it is created modeless
 * here or run modally elsewhere. The template lists the items, and FillSettings sets the notes,
 * the combo entries, the bar position and the About menu command. SettingsDialog creates the
 * window with a procedure that only runs FillSettings on WM_INITDIALOG, and destroys it when the
 * object goes away.
 */
#include "SettingsDialog.h"

#include "platform/window/CommCtrl.h"

namespace {

using namespace platform::window;

// The order here is the child order the console reads and numbers. The link's SS_NOTIFY makes it a
// clickable link, while the label without it is plain text.
constexpr DialogItem settingsItems[] = {
    LTEXT(L"&Name:", IDC_LABEL, 7, 7, 100, 8),
    EDITTEXT(IDC_NOTES, 7, 18, 200, 30, ES_MULTILINE | ES_READONLY),
    CONTROL(L"", IDC_PICTURE, L"Static", SS_BITMAP, 150, 2, 20, 20),
    DEFPUSHBUTTON(L"OK", IDOK, 7, 52, 50, 14),
    PUSHBUTTON(L"&Cancel", IDCANCEL, 60, 52, 50, 14),
    AUTOCHECKBOX(L"Remember me", IDC_REMEMBER, 7, 70, 100, 10),
    COMBOBOX(IDC_COLOUR, 7, 84, 100, 50, CBS_DROPDOWNLIST | WS_VSCROLL),
    LTEXT(L"www.example.com", IDC_LINK, 7, 100, 100, 8, SS_NOTIFY),
    CONTROL(L"", IDC_PROGRESS, PROGRESS_CLASSW, WS_BORDER, 7, 112, 200, 10),
};

INT_PTR FillingProcedure(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        FillSettings(dialog);
        return TRUE;
    }
    return FALSE;
}

} // namespace

// The caption "Settings" is what the tests wait for and what frames print as "== Settings ==".
const DialogTemplate settingsDialog{600,
                                    0,
                                    0,
                                    220,
                                    130,
                                    DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
                                    0,
                                    L"Settings",
                                    FONT(8, L"MS Shell Dlg"),
                                    settingsItems};

void FillSettings(HWND dialog) {
    SetDlgItemTextW(dialog, IDC_NOTES, L"First line\r\nSecond line");
    for (LPCWSTR colour : {L"Red", L"Green"}) {
        SendDlgItemMessageW(dialog, IDC_COLOUR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour));
    }
    // Selects index 1, so "Green" is the entry printed with "*".
    SendDlgItemMessageW(dialog, IDC_COLOUR, CB_SETCURSEL, 1, 0);
    // 25 of 100 gives 5 filled cells out of 20 in the frame's bar.
    SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETPOS, 25, 0);
    // With FALSE, the window's own copy of the system menu is changed, not the shared default.
    HMENU const menu = GetSystemMenu(dialog, FALSE);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_ABOUT, L"&About Settings...");
}

SettingsDialog::SettingsDialog()
    : dialog(CreateDialogIndirectParamW(nullptr, &settingsDialog, nullptr, FillingProcedure, 0)) {}

SettingsDialog::~SettingsDialog() {
    DestroyWindow(dialog);
}
