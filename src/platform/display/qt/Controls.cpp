/*
 * Mirrors a dialog's child windows as Qt widgets. MakeControl picks a Control subclass by the
 * child's class and style, then calls Update once so the new widget shows the child's state at
 * once. Each Update first applies what every control shares (geometry, enabled and visible state,
 * font, focus) in ShowCommon, then the subclass's own Show, both comparing the new state with the
 * last one shown (none the first time, so everything is applied), and only then stores the new
 * state as shown. A click or pick on a widget does not change the widget itself: it is forwarded
 * to the window system through input, and the resulting state comes back through a later Update.
 */
#include "platform/display/qt/Controls.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextBlock>

#include "platform/display/qt/Conversions.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/Input.h"

namespace platform::display::qt {
namespace {

using window::WindowState;

// The size at which the message box icons are drawn, that of SM_CXICON.
constexpr int systemIconSize = 32;

// Any button type other than the two check box types is shown as a push button.
WidgetKind ButtonKind(DWORD style) {
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
        return WidgetKind::CheckBox;
    default:
        return WidgetKind::PushButton;
    }
}

// Icons and bitmaps become pictures; every other static type is a label.
WidgetKind StaticKind(DWORD style) {
    const DWORD type = style & SS_TYPEMASK;
    return type == SS_ICON || type == SS_BITMAP ? WidgetKind::Picture : WidgetKind::Label;
}

// The control's font: the one its colour request chose, else its own, else the dialog font.
QFont FontOf(const WindowState& state, const QFont& fallback) {
    // When QueryFont gives no description for the chosen handle, the fallback font is used.
    const HFONT handle = state.colors.font != nullptr ? state.colors.font : state.font;
    const auto description = window::QueryFont(handle);
    return description ? ToQFont(*description) : fallback;
}

// A null before means the control is shown for the first time, so every field counts as changed;
// only operator== is needed on the field.
template <typename Field>
bool Changed(const WindowState* before, Field WindowState::*field, const WindowState& now) {
    return before == nullptr || !(before->*field == now.*field);
}

// A static: text, or a link when it tells its parent of clicks (SS_NOTIFY).
class LabelControl : public Control {
public:
    // The label is made first and handed to the private constructor, which keeps a typed reference
    // to it after Control takes it over.
    LabelControl(HWND hwnd, QWidget& parent)
        : LabelControl(hwnd, std::make_unique<ClickableLabel>(hwnd, parent)) {}

private:
    class ClickableLabel : public QLabel {
    public:
        ClickableLabel(HWND hwnd, QWidget& parent) : QLabel(&parent), hwnd(hwnd) {}

        // Set from SS_NOTIFY by Show; only then does a click reach the window system.
        bool notifies = false;

    protected:
        // A left release inside the label clicks it, like a button; the base handler still runs
        // either way.
        void mouseReleaseEvent(QMouseEvent* event) override {
            if (notifies && event->button() == Qt::LeftButton &&
                rect().contains(event->position().toPoint())) {
                input::Click(hwnd);
            }
            QLabel::mouseReleaseEvent(event);
        }

    private:
        HWND const hwnd;
    };

    // The static_cast holds because the widget Control owns is the ClickableLabel made above.
    // Plain text keeps the static's text from being read as rich text.
    LabelControl(HWND hwnd, std::unique_ptr<ClickableLabel> made)
        : Control(hwnd, WidgetKind::Label, std::move(made)), label(static_cast<ClickableLabel&>(Widget())) {
        label.setTextFormat(Qt::PlainText);
    }

    void Show(const WindowState& now, const WindowState* before) override {
        // Text and style together decide the text shown, alignment, wrapping and the link
        // behaviour, so a change to either applies them all again.
        if (Changed(before, &WindowState::text, now) || Changed(before, &WindowState::style, now)) {
            const bool prefix = (now.style & SS_NOPREFIX) == 0;
            label.setText(prefix ? WithoutMnemonics(now.text) : ToQString(now.text));
            label.setAlignment(Alignment(now.style));
            // Only the left, centred and right types wrap (SS_LEFT to SS_RIGHT are 0 to 2); other
            // static types keep to one line.
            label.setWordWrap((now.style & SS_TYPEMASK) <= SS_RIGHT);
            label.notifies = (now.style & SS_NOTIFY) != 0;
            label.setCursor(label.notifies ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
        if (Changed(before, &WindowState::colors, now)) {
            // Disabled text stays the style's grey, as Windows greys it.
            QPalette palette = label.palette();
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                palette.setColor(group, QPalette::WindowText, ToQColor(now.colors.textColor));
            }
            label.setPalette(palette);
        }
    }

    static Qt::Alignment Alignment(DWORD style) {
        // SS_CENTERIMAGE centres vertically; otherwise text sits at the top.
        const Qt::Alignment vertical = (style & SS_CENTERIMAGE) != 0 ? Qt::AlignVCenter : Qt::AlignTop;
        switch (style & SS_TYPEMASK) {
        case SS_CENTER:
            return Qt::AlignHCenter | vertical;
        case SS_RIGHT:
            return Qt::AlignRight | vertical;
        default:
            return Qt::AlignLeft | vertical;
        }
    }

    ClickableLabel& label;
};

// A picture static: the module's bitmap or icon, or a message box's system icon.
class PictureControl : public Control {
public:
    PictureControl(HWND hwnd, QWidget& parent)
        : Control(hwnd, WidgetKind::Picture, std::make_unique<QLabel>(&parent)) {}

private:
    void Show(const WindowState& now, const WindowState* before) override {
        auto& picture = static_cast<QLabel&>(Widget());
        if (Changed(before, &WindowState::bitmap, now) || Changed(before, &WindowState::icon, now)) {
            // The static's type decides whether the bitmap handle or the icon handle is drawn.
            const HANDLE image = (now.style & SS_TYPEMASK) == SS_BITMAP ? static_cast<HANDLE>(now.bitmap)
                                                                        : static_cast<HANDLE>(now.icon);
            picture.setPixmap(PictureOf(image, systemIconSize));
        }
        if (Changed(before, &WindowState::style, now)) {
            picture.setAlignment((now.style & SS_CENTERIMAGE) != 0 ? Qt::AlignCenter
                                                                   : Qt::AlignLeft | Qt::AlignTop);
        }
    }
};

class PushButtonControl : public Control {
public:
    PushButtonControl(HWND hwnd, QWidget& parent)
        : Control(hwnd, WidgetKind::PushButton, std::make_unique<QPushButton>(&parent)) {
        auto& button = static_cast<QPushButton&>(Widget());
        // Qt's auto-default would make a focused button the default one; here the default is set
        // only from BS_DEFPUSHBUTTON.
        button.setAutoDefault(false);
        // Focus moves as the window system moves it (Tab goes to it), never by a click of Qt's own.
        button.setFocusPolicy(Qt::TabFocus);
        // The click is only forwarded; what it does comes from the window system.
        QObject::connect(&button, &QPushButton::clicked, [hwnd] { input::Click(hwnd); });
    }

private:
    void Show(const WindowState& now, const WindowState* before) override {
        auto& button = static_cast<QPushButton&>(Widget());
        if (Changed(before, &WindowState::text, now)) {
            button.setText(QString::fromStdWString(now.text));
        }
        if (Changed(before, &WindowState::style, now)) {
            button.setDefault((now.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        }
    }
};

// A check box whose mark is the window system's: a click only asks for the change. Its text wraps where
// the control has BS_MULTILINE, as Windows wraps it.
class CheckBox : public QCheckBox {
public:
    explicit CheckBox(QWidget& parent) : QCheckBox(&parent) {}

    bool wraps = false;

protected:
    // Empty, so a click never toggles the mark; the mark changes only when Show sets it from the
    // window state.
    void nextCheckState() override {}

    // The whole widget counts as the button, so a click on the text, wrapped lines included,
    // clicks it.
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }

    // QCheckBox draws its text on one line, so a wrapping box draws the indicator and the text
    // itself, with word wrap and the mnemonic underlined.
    void paintEvent(QPaintEvent* event) override {
        if (!wraps) {
            QCheckBox::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        QStyleOptionButton indicator = option;
        indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);
        const QRect text = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
        painter.drawItemText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                             palette(), isEnabled(), option.text, QPalette::WindowText);
        // The focus frame goes round the text, as the default drawing puts it.
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = text;
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
};

class CheckBoxControl : public Control {
public:
    CheckBoxControl(HWND hwnd, QWidget& parent)
        : Control(hwnd, WidgetKind::CheckBox, std::make_unique<CheckBox>(parent)) {
        auto& box = static_cast<CheckBox&>(Widget());
        box.setFocusPolicy(Qt::TabFocus);
        QObject::connect(&box, &QCheckBox::clicked, [hwnd] { input::Click(hwnd); });
    }

private:
    void Show(const WindowState& now, const WindowState* before) override {
        auto& box = static_cast<CheckBox&>(Widget());
        if (Changed(before, &WindowState::text, now)) {
            box.setText(QString::fromStdWString(now.text));
        }
        if (Changed(before, &WindowState::style, now)) {
            box.wraps = (now.style & BS_MULTILINE) != 0;
            // The wrap flag is read only when painting, so a repaint is asked for.
            box.update();
        }
        if (Changed(before, &WindowState::control, now)) {
            const auto* const button = std::get_if<window::ButtonState>(&now.control);
            // A state that is not a button's reads as unchecked.
            const WPARAM check = button != nullptr ? button->check : BST_UNCHECKED;
            // Tristate only while indeterminate: BST_INDETERMINATE gives a tristate box that is
            // PartiallyChecked, BST_CHECKED a two-state box that is Checked.
            box.setTristate(check == BST_INDETERMINATE);
            box.setCheckState(check == BST_CHECKED         ? Qt::Checked
                              : check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                           : Qt::Unchecked);
        }
    }
};

// An edit as a plain text view. The window system takes no typing, so every edit is read-only here; what it
// shows can be selected and copied, and it keeps its caret in view as the window system moves it, which
// keeps a log scrolled to its end as lines come.
class EditControl : public Control {
public:
    EditControl(HWND hwnd, QWidget& parent)
        : Control(hwnd, WidgetKind::Edit, std::make_unique<QPlainTextEdit>(&parent)) {
        auto& edit = static_cast<QPlainTextEdit&>(Widget());
        edit.setReadOnly(true);
        // Only a click gives it the focus, never Qt on its own: the window system does not give it any.
        edit.setFocusPolicy(Qt::ClickFocus);
        edit.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // A small inner margin, so text does not touch the frame.
        edit.document()->setDocumentMargin(2);
    }

private:
    void Show(const WindowState& now, const WindowState* before) override {
        auto& edit = static_cast<QPlainTextEdit&>(Widget());
        if (Changed(before, &WindowState::style, now) || Changed(before, &WindowState::exStyle, now)) {
            ShowStyle(edit, now);
        }
        const bool textChanged = Changed(before, &WindowState::text, now);
        if (textChanged) {
            // The first showing compares against empty text, so the whole text is set.
            ShowText(edit, before != nullptr ? before->text : std::wstring(), now.text);
        }
        // A changed selection moves the caret to its end even when the text stayed; no edit state
        // puts the caret at the start. ToQStringIndex turns the index in the wide string into one
        // in the QString.
        if (textChanged || Changed(before, &WindowState::control, now)) {
            const auto* const selection = std::get_if<window::EditState>(&now.control);
            QTextCursor caret = edit.textCursor();
            caret.setPosition(ToQStringIndex(now.text, selection != nullptr ? selection->selectionEnd : 0));
            edit.setTextCursor(caret);
            edit.ensureCursorVisible();
        }
    }

    static void ShowStyle(QPlainTextEdit& edit, const WindowState& now) {
        // Either a plain border or a client edge gives the edit a frame.
        const bool border = (now.style & WS_BORDER) != 0 || (now.exStyle & WS_EX_CLIENTEDGE) != 0;
        edit.setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
        edit.setVerticalScrollBarPolicy((now.style & WS_VSCROLL) != 0 ? Qt::ScrollBarAlwaysOn
                                                                      : Qt::ScrollBarAlwaysOff);
        edit.setHorizontalScrollBarPolicy((now.style & WS_HSCROLL) != 0 ? Qt::ScrollBarAlwaysOn
                                                                        : Qt::ScrollBarAlwaysOff);
        // An edit that scrolls sideways does not wrap its lines; any other wraps at the widget's
        // width.
        edit.setLineWrapMode((now.style & ES_AUTOHSCROLL) != 0 ? QPlainTextEdit::NoWrap
                                                               : QPlainTextEdit::WidgetWidth);
        // A read-only edit is drawn on the dialog's face, as Windows draws it.
        const QPalette standard = QApplication::palette();
        QPalette palette = edit.palette();
        palette.setColor(QPalette::Base,
                         standard.color((now.style & ES_READONLY) != 0 ? QPalette::Window : QPalette::Base));
        edit.setPalette(palette);
    }

    // Lines added at the end, as a log grows, are appended; any other change replaces the text.
    static void ShowText(QPlainTextEdit& edit, const std::wstring& before, const std::wstring& now) {
        // For example, "a\n" becoming "a\nb\n" appends only "b\n". An empty old text, or a new one
        // that is not longer or does not start with the old, is set whole.
        if (!before.empty() && now.size() > before.size() && now.compare(0, before.size(), before) == 0) {
            QTextCursor end(edit.document());
            end.movePosition(QTextCursor::End);
            end.insertText(ToQString(std::wstring_view(now).substr(before.size())));
        } else {
            edit.setPlainText(ToQString(now));
        }
    }
};

class DropDownListControl : public Control {
public:
    DropDownListControl(HWND hwnd, QWidget& parent)
        : Control(hwnd, WidgetKind::DropDownList, std::make_unique<QComboBox>(&parent)) {
        auto& list = static_cast<QComboBox&>(Widget());
        list.setFocusPolicy(Qt::TabFocus);
        QObject::connect(&list, &QComboBox::activated,
                         [hwnd](int index) { input::PickComboEntry(hwnd, index); });
    }

private:
    void Show(const WindowState& now, const WindowState* before) override {
        // Only the list state matters here; text and style changes of a drop-down are not shown by
        // this control.
        if (!Changed(before, &WindowState::control, now)) {
            return;
        }
        auto& list = static_cast<QComboBox&>(Widget());
        const auto* const state = std::get_if<window::ComboState>(&now.control);
        const auto* const old =
            before != nullptr ? std::get_if<window::ComboState>(&before->control) : nullptr;
        // A state that is not a combo's empties the list.
        if (state == nullptr) {
            list.clear();
            return;
        }
        // Entries are rebuilt only when they differ, so a change of the selection alone just moves
        // the current index.
        if (old == nullptr || old->entries != state->entries) {
            list.clear();
            for (const window::ComboEntry& entry : state->entries) {
                list.addItem(QString::fromStdWString(entry.text));
            }
        }
        list.setCurrentIndex(state->selection);
        // The dropped list is as tall as the window system's: its height less the closed control's.
        const int closed = ToQRect(now.rect).height();
        list.setMaxVisibleItems(
            std::max(1, (state->droppedHeight - closed) / std::max(1, state->itemHeight)));
    }
};

class ProgressBarControl : public Control {
public:
    ProgressBarControl(HWND hwnd, QWidget& parent)
        : Control(hwnd, WidgetKind::ProgressBar, std::make_unique<QProgressBar>(&parent)) {
        // The bar is drawn without Qt's percentage text.
        static_cast<QProgressBar&>(Widget()).setTextVisible(false);
    }

private:
    void Show(const WindowState& now, const WindowState* before) override {
        const auto* const bar = std::get_if<window::ProgressBarState>(&now.control);
        // A state that is not a progress bar's leaves the bar as it was; range and position are
        // set together from one state.
        if (bar != nullptr && Changed(before, &WindowState::control, now)) {
            auto& progress = static_cast<QProgressBar&>(Widget());
            progress.setRange(bar->low, bar->high);
            progress.setValue(bar->position);
        }
    }
};

} // namespace

// A child of any other class is shown as a label.
WidgetKind KindOf(const WindowState& control) {
    if (control.className == L"Button") {
        return ButtonKind(control.style);
    }
    if (control.className == L"Static") {
        return StaticKind(control.style);
    }
    if (control.className == L"Edit") {
        return WidgetKind::Edit;
    }
    if (control.className == L"ComboBox") {
        return WidgetKind::DropDownList;
    }
    if (control.className == PROGRESS_CLASSW) {
        return WidgetKind::ProgressBar;
    }
    return WidgetKind::Label;
}

Control::Control(HWND hwnd, WidgetKind kind, std::unique_ptr<QWidget> made)
    : hwnd(hwnd), kind(kind), widget(std::move(made)) {}

// Both steps see the previous state, so the stored state is replaced only after they ran; the
// first call allocates it.
void Control::Update(const WindowState& state) {
    ShowCommon(state, shown.get());
    Show(state, shown.get());
    if (shown) {
        *shown = state;
    } else {
        shown = std::make_unique<WindowState>(state);
    }
}

void Control::ShowCommon(const WindowState& now, const WindowState* before) {
    // Rectangles are compared after conversion, so a change that converts to the same QRect moves
    // nothing.
    if (before == nullptr || ToQRect(before->rect) != ToQRect(now.rect)) {
        widget->setGeometry(ToQRect(now.rect));
    }
    if (Changed(before, &WindowState::style, now)) {
        // Enabled and visible state both come from the style, so a style change applies both.
        widget->setEnabled(now.Enabled());
        widget->setVisible(now.Visible());
    }
    if (Changed(before, &WindowState::font, now) || Changed(before, &WindowState::colors, now)) {
        // The parent widget's font is the fallback when the control's own font cannot be read.
        widget->setFont(FontOf(now, widget->parentWidget()->font()));
    }
    // Focus is given only when the window system moves it to this control; losing focus there is
    // not mirrored here.
    if (now.focused && (before == nullptr || !before->focused)) {
        widget->setFocus(Qt::OtherFocusReason);
    }
}

std::unique_ptr<Control> MakeControl(const WindowState& state, QWidget& parent) {
    std::unique_ptr<Control> control;
    switch (KindOf(state)) {
    case WidgetKind::Label:
        control = std::make_unique<LabelControl>(state.hwnd, parent);
        break;
    case WidgetKind::Picture:
        control = std::make_unique<PictureControl>(state.hwnd, parent);
        break;
    case WidgetKind::PushButton:
        control = std::make_unique<PushButtonControl>(state.hwnd, parent);
        break;
    case WidgetKind::CheckBox:
        control = std::make_unique<CheckBoxControl>(state.hwnd, parent);
        break;
    case WidgetKind::Edit:
        control = std::make_unique<EditControl>(state.hwnd, parent);
        break;
    case WidgetKind::DropDownList:
        control = std::make_unique<DropDownListControl>(state.hwnd, parent);
        break;
    case WidgetKind::ProgressBar:
        control = std::make_unique<ProgressBarControl>(state.hwnd, parent);
        break;
    }
    // The first Update runs with no state shown yet, so every property of the new widget is set.
    control->Update(state);
    return control;
}

} // namespace platform::display::qt
