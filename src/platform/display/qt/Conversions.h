#pragma once
// The window system's values as Qt shows them: texts, fonts, colours, images and icons. Called on the
// display's thread (pixmaps and icons need its QApplication); nothing here blocks or fails: a handle that
// names no image gives a null pixmap or icon.

#include <string_view>

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

#include "platform/window/ResourceModule.h"
#include "platform/window/WinGdi.h"

namespace platform::display::qt {

// A window's text as Qt lays it out: lines end in "\n" where Windows ends them in "\r\n".
QString ToQString(std::wstring_view text);
// Where a character position of the window system's text lands in ToQString(text).
int ToQStringIndex(std::wstring_view text, int index);
// A text as a static draws it where it draws mnemonics: an ampersand underlines the next character and is
// not drawn itself ("&&" draws one ampersand). Qt's buttons and menus read the ampersands themselves.
QString WithoutMnemonics(std::wstring_view text);

QRect ToQRect(const RECT& rect);

// The family that stands for the dialog fonts of Windows ("MS Shell Dlg" and its kin), which Linux lacks: a
// common sans-serif that ./x installs.
inline constexpr char dialogFontFamily[] = "Liberation Sans";
// A font's description as Qt draws it, in logical pixels (which a high-DPI screen scales): the height of a
// LOGFONTW is already in pixels at 96 DPI.
QFont ToQFont(const LOGFONTW& font);
QColor ToQColor(COLORREF color);

// The pixels of an image the program's module carries, as the module gives them (0xAARRGGBB).
QImage ToQImage(const window::ImageResource& image);
// The picture a bitmap or icon handle stands for: one the module carries, or a system icon (IDI_HAND,
// IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK) drawn by the style at `systemIconSize`.
QPixmap PictureOf(HANDLE image, int systemIconSize);
// A window's icon in the sizes it was given (big, small); null when it has none.
QIcon WindowIcon(HICON big, HICON small);

} // namespace platform::display::qt
