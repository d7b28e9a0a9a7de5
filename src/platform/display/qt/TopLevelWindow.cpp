#include "platform/display/qt/TopLevelWindow.h"

#include <algorithm>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

#include "platform/display/qt/Conversions.h"
#include "platform/window/Input.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Robot.h"

namespace platform::display::qt {
namespace {

using window::WindowState;

Qt::WindowFlags FlagsFor(const WindowState& state) {
    Qt::WindowFlags flags =
        (state.owner != nullptr ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if ((state.style & WS_SYSMENU) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    return flags;
}

QFont WindowFont(HFONT font) {
    const auto description = window::QueryFont(font);
    return description ? ToQFont(*description) : QApplication::font();
}

// What Windows puts on the clipboard for Ctrl+C in a message box.
QString MessageBoxCopy(HWND box, const std::wstring& caption) {
    const QString rule = QStringLiteral("---------------------------\n");
    QString buttons;
    for (const Robot::Button& button : Robot::MessageBoxButtons(box)) {
        buttons += WithoutMnemonics(button.text) + QStringLiteral("   ");
    }
    return rule + ToQString(caption) + "\n" + rule + ToQString(Robot::MessageBoxText(box)) + "\n" + rule +
           buttons + "\n" + rule;
}

bool IsMessageBox(const WindowState& state) {
    return state.templateId == 0 && Robot::Child(state.hwnd, window::messageBoxTextId) != nullptr;
}

} // namespace

TopLevelWindow::TopLevelWindow(HWND hwnd) : hwnd(hwnd) {}

TopLevelWindow::~TopLevelWindow() = default;

void TopLevelWindow::Update(const WindowState& state, const TopLevelWindow* owner) {
    ShowWindowState(state, shown.get());
    ShowControls(state.children);
    ShowOrHide(state.Visible(), owner);
    shown = std::make_unique<WindowState>(state);
}

void TopLevelWindow::ShowWindowState(const WindowState& now, const WindowState* before) {
    if (before == nullptr || FlagsFor(*before) != FlagsFor(now)) {
        const bool visible = isVisible();
        setWindowFlags(FlagsFor(now));
        setVisible(visible);
    }
    if (before == nullptr || before->text != now.text) {
        setWindowTitle(ToQString(now.text));
    }
    if (before == nullptr || ToQRect(before->rect).size() != ToQRect(now.rect).size()) {
        setFixedSize(ToQRect(now.rect).size());
    }
    if (before == nullptr || before->font != now.font) {
        setFont(WindowFont(now.font));
    }
    if (before == nullptr || before->icon != now.icon || before->smallIcon != now.smallIcon) {
        setWindowIcon(WindowIcon(now.icon, now.smallIcon));
    }
    if (before == nullptr || before->systemMenu != now.systemMenu) {
        ShowSystemMenu(now.systemMenu);
    }
}

void TopLevelWindow::ShowControls(const std::vector<HWND>& children) {
    std::vector<std::unique_ptr<Control>> next;
    for (HWND child : children) {
        const auto state = window::QueryWindow(child);
        if (!state) {
            continue;
        }
        // Controls already taken over are null here.
        const auto known = std::ranges::find_if(
            controls, [child](const auto& control) { return control && control->Handle() == child; });
        if (known != controls.end() && (*known)->Kind() == KindOf(*state)) {
            (*known)->Update(*state);
            next.push_back(std::move(*known));
        } else {
            next.push_back(MakeControl(*state, *this));
        }
    }
    controls = std::move(next);
}

bool TopLevelWindow::UpdateControl(HWND control) {
    const auto known = std::ranges::find(controls, control, &Control::Handle);
    const auto state = window::QueryWindow(control);
    if (known == controls.end() || !state || state->parent != hwnd) {
        return false;
    }
    if ((*known)->Kind() == KindOf(*state)) {
        (*known)->Update(*state);
    } else {
        *known = MakeControl(*state, *this);
    }
    return true;
}

QWidget* TopLevelWindow::ControlWidget(HWND control) const {
    const auto known = std::ranges::find(controls, control, &Control::Handle);
    return known != controls.end() ? &(*known)->Widget() : nullptr;
}

HWND TopLevelWindow::ControlOf(const QObject* widget) const {
    for (const auto& control : controls) {
        if (&control->Widget() == widget ||
            control->Widget().isAncestorOf(qobject_cast<const QWidget*>(widget))) {
            return control->Handle();
        }
    }
    return nullptr;
}

void TopLevelWindow::ShowOrHide(bool visible, const TopLevelWindow* owner) {
    if (!visible) {
        hide();
        return;
    }
    if (isVisible()) {
        return;
    }
    if (!placed) {
        // The window system keeps no screen of its own: the window is placed as Windows centres a dialog.
        const QRect area =
            owner != nullptr && owner->isVisible() ? owner->frameGeometry() : screen()->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
        placed = true;
    }
    if (owner != nullptr) {
        // Kept above its owner and out of the task bar, as an owned window is on Windows.
        winId();
        windowHandle()->setTransientParent(owner->windowHandle());
    }
    show();
    raise();
    activateWindow();
}

void TopLevelWindow::ShowSystemMenu(const std::vector<window::MenuItem>& items) {
    if (items.empty()) {
        systemMenu.reset();
        return;
    }
    systemMenu = std::make_unique<QMenu>(this);
    for (const window::MenuItem& item : items) {
        if (item.separator) {
            systemMenu->addSeparator();
            continue;
        }
        QAction* const action = systemMenu->addAction(ToQString(item.text));
        action->setEnabled(item.enabled);
        const UINT_PTR command = item.id;
        connect(action, &QAction::triggered, [this, command] { input::SystemCommand(hwnd, command); });
    }
}

bool TopLevelWindow::DialogKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return modifiers == Qt::NoModifier && input::Key(hwnd, VK_RETURN) != FALSE;
    case Qt::Key_Escape:
        return modifiers == Qt::NoModifier && input::Key(hwnd, VK_ESCAPE) != FALSE;
    case Qt::Key_Tab:
        return modifiers == Qt::NoModifier && input::Key(hwnd, VK_TAB) != FALSE;
    case Qt::Key_Backtab:
        // The window system moves the focus forwards only; Qt must not move it on its own.
        return true;
    case Qt::Key_F4:
        return modifiers == Qt::AltModifier && input::AltKey(hwnd, VK_F4) != FALSE;
    case Qt::Key_Space:
        if (modifiers == Qt::AltModifier && systemMenu) {
            systemMenu->popup(mapToGlobal(QPoint(0, 0)));
            return true;
        }
        return false;
    case Qt::Key_C:
        if (modifiers == Qt::ControlModifier && shown && IsMessageBox(*shown)) {
            CopyMessageBox();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TopLevelWindow::CopyMessageBox() const {
    QApplication::clipboard()->setText(MessageBoxCopy(hwnd, shown->text));
}

void TopLevelWindow::closeEvent(QCloseEvent* event) {
    // The window closes when the window system destroys it, if its program wants that.
    event->ignore();
    if (shown && (shown->style & WS_SYSMENU) != 0) {
        input::SystemCommand(hwnd, SC_CLOSE);
    }
}

void TopLevelWindow::contextMenuEvent(QContextMenuEvent* event) {
    if (systemMenu && childAt(event->pos()) == nullptr) {
        systemMenu->popup(event->globalPos());
    }
}

} // namespace platform::display::qt
