/*
 * Turns the window system's texts, fonts, colours and images into Qt's values with plain per-call
 * conversions that share no state. Texts lose their carriage returns, so positions in them have to
 * be mapped through ToQStringIndex. Fonts with a dialog face take dialogFontFamily. Images are
 * copied pixel for pixel from the module, and handles the module does not carry fall back to the
 * style's message box icons.
 */
#include "platform/display/qt/Conversions.h"

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QStyle>

#include "platform/window/Mnemonics.h"
#include "platform/window/WindowState.h"

namespace platform::display::qt {
namespace {

bool IsDialogFont(std::wstring_view face) {
    for (std::wstring_view windowsDialogFont :
         {L"MS Shell Dlg", L"MS Shell Dlg 2", L"MS Sans Serif", L"Tahoma"}) {
        if (face == windowsDialogFont) {
            return true;
        }
    }
    // An empty face name, as a zeroed LOGFONTW has, also counts as a dialog font.
    return face.empty();
}

std::wstring_view FaceName(const LOGFONTW& font) {
    // lfFaceName is a fixed array; the name ends at the first null, or fills the array when there
    // is none (find then gives npos, and substr keeps everything).
    const std::wstring_view face(font.lfFaceName, LF_FACESIZE);
    return face.substr(0, face.find(L'\0'));
}

// The message box icons are the system's and not the module's: the style draws them.
QIcon SystemIcon(HANDLE image) {
    const std::pair<LPCWSTR, QStyle::StandardPixmap> icons[] = {
        {IDI_HAND, QStyle::SP_MessageBoxCritical},
        {IDI_QUESTION, QStyle::SP_MessageBoxQuestion},
        {IDI_EXCLAMATION, QStyle::SP_MessageBoxWarning},
        {IDI_ASTERISK, QStyle::SP_MessageBoxInformation},
    };
    for (const auto& [name, pixmap] : icons) {
        // The handle is compared with what LoadIconW gives for each predefined name with no
        // module; a match picks the style's icon.
        if (image == LoadIconW(nullptr, name)) {
            return QApplication::style()->standardIcon(pixmap);
        }
    }
    // Any other handle gives a null icon, and so a null pixmap.
    return {};
}

} // namespace

QString ToQString(std::wstring_view text) {
    std::wstring shown;
    shown.reserve(text.size());
    for (wchar_t character : text) {
        // Only carriage returns are dropped: "a\r\nb" (4 characters) becomes "a\nb" (3).
        if (character != L'\r') {
            shown += character;
        }
    }
    return QString::fromStdWString(shown);
}

int ToQStringIndex(std::wstring_view text, int index) {
    // A negative index counts as 0, and one past the end counts as the length. The answer is the
    // length of the converted prefix: index 3 in "a\r\nb" takes "a\r\n", which converts to 2.
    // Converting rather than counting also counts a character that QString holds as a surrogate
    // pair as two.
    const auto end = static_cast<std::size_t>(std::max(index, 0));
    return static_cast<int>(ToQString(text.substr(0, std::min(end, text.size()))).size());
}

QRect ToQRect(const RECT& rect) {
    // RECT's right and bottom are exclusive: {10, 20, 110, 50} gives a 100×30 rectangle at (10,
    // 20).
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

QString WithoutMnemonics(std::wstring_view text) {
    return ToQString(window::WithoutMnemonics(text));
}

QFont ToQFont(const LOGFONTW& description) {
    const std::wstring_view face = FaceName(description);
    QFont font(IsDialogFont(face) ? QString(dialogFontFamily) : QString::fromStdWString(std::wstring(face)));
    font.setStyleHint(QFont::SansSerif);
    // Zero asks for the default height, that of the dialog font.
    font.setPixelSize(description.lfHeight != 0 ? std::abs(static_cast<int>(description.lfHeight)) : 11);
    // Only FW_BOLD and heavier are bold; FW_SEMIBOLD and anything lighter are normal.
    font.setWeight(description.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    font.setItalic(description.lfItalic != 0);
    font.setUnderline(description.lfUnderline != 0);
    font.setStrikeOut(description.lfStrikeOut != 0);
    return font;
}

QColor ToQColor(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

QImage ToQImage(const window::ImageResource& image) {
    QImage converted(image.width, image.height, QImage::Format_ARGB32);
    for (int row = 0; row < image.height; ++row) {
        auto* const line = reinterpret_cast<std::uint32_t*>(converted.scanLine(row));
        // The module's pixels are read as rows of exactly `width` values. Row r starts at r ×
        // width and is copied straight into the scan line, since both use 0xAARRGGBB.
        const auto from = image.pixels.subspan(static_cast<std::size_t>(row) * image.width, image.width);
        std::copy(from.begin(), from.end(), line);
    }
    return converted;
}

QPixmap PictureOf(HANDLE image, int systemIconSize) {
    // An image the module carries wins; only unknown handles are tried as system icons.
    if (const window::ImageResource* const resource = window::QueryImage(image)) {
        return QPixmap::fromImage(ToQImage(*resource));
    }
    return SystemIcon(image).pixmap(systemIconSize, systemIconSize);
}

QIcon WindowIcon(HICON big, HICON small) {
    QIcon icon;
    // Big comes before small, and each known one adds a pixmap for QIcon to choose from by size.
    // An unknown handle is skipped, so when neither is known the icon stays null.
    for (HICON size : {big, small}) {
        if (const window::ImageResource* const resource = window::QueryImage(size)) {
            icon.addPixmap(QPixmap::fromImage(ToQImage(*resource)));
        }
    }
    return icon;
}

} // namespace platform::display::qt
