#pragma once
// Numbers of the program's resources, as the string table, the pictures and the dialog templates know them.

#include "platform/base/WinTypes.h"

// The application and window icon.
inline constexpr UINT IDR_MAINFRAME = 128;
// The logo in the main dialog.
inline constexpr UINT IDB_LOGO = 142;

// The supported model pair.
inline constexpr UINT IDS_PRODUCT_MODELS = 132;
// The configurator's name, with the model pair for %s.
inline constexpr UINT IDS_CONFIGURATOR_NAME = 139;
inline constexpr UINT IDS_UNKNOWN_ERROR = 142;

// Dialog templates, and the ids of their controls the program addresses.
inline constexpr WORD IDD_ABOUTBOX = 100;
inline constexpr int IDC_ABOUT_TITLE = 1017;
inline constexpr int IDC_ABOUT_COPYRIGHT = 1018;
inline constexpr int IDC_ABOUT_MAKER_LINK = 1029;
inline constexpr int IDC_ABOUT_VALE_LINK = 1030;
inline constexpr int IDC_ABOUT_PRODUCTS = 1031;
inline constexpr int IDC_ABOUT_TARN_LINK = 1032;

inline constexpr WORD IDD_USERINSTALLER_DIALOG = 102;
inline constexpr int IDC_INSTALL = 1003;
inline constexpr int IDC_INSTRUCTIONS = 1019;
inline constexpr int IDC_PROGRESS = 1020;
inline constexpr int IDC_LOG = 1021;
inline constexpr int IDC_ABORT = 1022;
inline constexpr int IDC_CUSTOMIZE = 1024;
inline constexpr int IDC_ABOUT = 1026;
inline constexpr int IDC_LOGO = 1027;
// The main dialog's "About..." item in its system menu.
inline constexpr UINT IDM_ABOUTBOX = 0x0010;

inline constexpr WORD IDD_SELECT_CUSTOMIZATIONS = 133;
inline constexpr int IDC_CUSTOMIZATIONS = 1025;

inline constexpr WORD IDD_CHECK_FOR_USB_SUB = 138;
inline constexpr int IDC_RETRY = 3;
inline constexpr int IDC_REINSTALL = 4;
inline constexpr int IDC_EXPLANATION = 1020;
