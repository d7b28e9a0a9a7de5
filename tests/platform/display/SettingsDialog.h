#pragma once
// A small dialog with one control of each kind the console shows, filled in when it starts as a program
// fills its dialogs: a label, a two-line read-only edit, a picture, OK and Cancel side by side, a check
// box, a drop-down list with its second entry selected, a link, a progress bar at 25 %, and an About
// command appended to its system menu.

#include "platform/window/DialogTemplate.h"
#include "platform/window/WinUser.h"

inline constexpr int IDC_LABEL = 100;
inline constexpr int IDC_NOTES = 101;
inline constexpr int IDC_PICTURE = 102;
inline constexpr int IDC_REMEMBER = 103;
inline constexpr int IDC_COLOUR = 104;
inline constexpr int IDC_LINK = 105;
inline constexpr int IDC_PROGRESS = 106;
inline constexpr UINT_PTR IDM_ABOUT = 0x0010;

extern const platform::window::DialogTemplate settingsDialog;

// What the dialog starts with; called from its WM_INITDIALOG.
void FillSettings(HWND dialog);

// The settings dialog as a modeless dialog of the calling thread, shown.
class SettingsDialog {
public:
    SettingsDialog();
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;
    ~SettingsDialog();

    HWND Handle() const { return dialog; }
    HWND Item(int id) const { return GetDlgItem(dialog, id); }

private:
    HWND const dialog;
};
