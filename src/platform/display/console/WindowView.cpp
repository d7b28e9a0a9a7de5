/*
 * Reads top-level windows into console views: ReadWindowView queries the window, then each visible
 * child, and sorts every child into an ItemKind by its class name and style, marking a message
 * box's icon apart from other pictures. The view then answers which items the number keys, list
 * letters and menu letters stand for, each counted in child or menu order from one shared list, so
 * every consumer numbers them alike. ActiveWindow picks the window a person works in, and
 * AnyWindowShows searches every visible window's text in UTF-8.
 */
#include "platform/display/console/WindowView.h"

#include <algorithm>
#include <vector>

#include "platform/base/Utf8.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Mnemonics.h"
#include "platform/window/Robot.h"

namespace platform::display::console {
namespace {

using window::WindowState;

// Only push and check box types are pressed by keys; every other button type falls to Text, so it
// gets no number key.
ItemKind ButtonKind(DWORD style) {
    switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        return ItemKind::PushButton;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
        return ItemKind::CheckBox;
    default:
        return ItemKind::Text;
    }
}

// An icon counts as the message box's own icon only in a message box and only with
// messageBoxIconId; any other icon is a Picture. A notifying static becomes a Link and so takes a
// number key.
ItemKind StaticKind(const WindowState& state, bool inMessageBox) {
    switch (state.style & SS_TYPEMASK) {
    case SS_ICON:
        return inMessageBox && static_cast<int>(state.id) == window::messageBoxIconId
                   ? ItemKind::MessageBoxIcon
                   : ItemKind::Picture;
    case SS_BITMAP:
        return ItemKind::Picture;
    default:
        return (state.style & SS_NOTIFY) != 0 ? ItemKind::Link : ItemKind::Text;
    }
}

// Class names are compared exactly; a child of any other class reads as Text.
ItemKind KindOf(const WindowState& state, bool inMessageBox) {
    if (state.className == L"Button") {
        return ButtonKind(state.style);
    }
    if (state.className == L"Static") {
        return StaticKind(state, inMessageBox);
    }
    if (state.className == L"Edit") {
        return ItemKind::Edit;
    }
    if (state.className == L"ComboBox") {
        return ItemKind::DropDownList;
    }
    if (state.className == PROGRESS_CLASSW) {
        return ItemKind::ProgressBar;
    }
    return ItemKind::Text;
}

// The shown text is converted to UTF-8 first, so the search compares UTF-8 bytes on both sides.
bool Contains(std::wstring_view shown, std::string_view text) {
    return ToUtf8(shown).find(text) != std::string::npos;
}

// Searches the caption, each item's text as ShownText gives it (mnemonics removed), and each
// drop-down entry's text as stored.
bool Shows(const WindowView& view, std::string_view text) {
    if (Contains(view.window.text, text)) {
        return true;
    }
    return std::ranges::any_of(view.items, [&](const ViewItem& item) {
        const auto* const list = std::get_if<window::ComboState>(&item.state.control);
        return Contains(ShownText(item), text) ||
               (list != nullptr && std::ranges::any_of(list->entries, [&](const window::ComboEntry& entry) {
                    return Contains(entry.text, text);
                }));
    });
}

} // namespace

bool ViewItem::Clickable() const {
    return kind == ItemKind::PushButton || kind == ItemKind::CheckBox || kind == ItemKind::Link;
}

// The pointers point into items, so they stay valid only while this view lives and its items are
// not changed.
std::vector<const ViewItem*> WindowView::Clickable() const {
    std::vector<const ViewItem*> clickable;
    for (const ViewItem& item : items) {
        if (item.Clickable()) {
            clickable.push_back(&item);
        }
    }
    return clickable;
}

// Lists are flattened into one run: lists of 2 and 3 entries give 5 entries, so keys a and b pick
// indices 0 and 1 of the first list and c to e pick 0 to 2 of the second.
std::vector<ListEntry> WindowView::Entries() const {
    std::vector<ListEntry> entries;
    for (const ViewItem& item : items) {
        if (const auto* const list = std::get_if<window::ComboState>(&item.state.control)) {
            for (std::size_t index = 0; index < list->entries.size(); ++index) {
                entries.push_back(ListEntry{item.state.hwnd, static_cast<int>(index)});
            }
        }
    }
    return entries;
}

std::vector<window::MenuItem> WindowView::MenuCommands() const {
    std::vector<window::MenuItem> commands;
    std::ranges::copy_if(window.systemMenu, std::back_inserter(commands),
                         [](const window::MenuItem& item) { return !item.separator && item.id != SC_CLOSE; });
    return commands;
}

bool WindowView::HasCloseBox() const {
    return (window.style & WS_SYSMENU) != 0;
}

// Buttons always have mnemonics stripped, statics unless SS_NOPREFIX is set; any other control's
// text is kept as it is.
std::wstring ShownText(const ViewItem& item) {
    const bool drawsMnemonics = item.state.className == L"Button" ||
                                (item.state.className == L"Static" && (item.state.style & SS_NOPREFIX) == 0);
    return drawsMnemonics ? window::WithoutMnemonics(item.state.text) : item.state.text;
}

std::optional<WindowView> ReadWindowView(HWND window) {
    auto state = window::QueryWindow(window);
    if (!state) {
        return std::nullopt;
    }
    // The icon is read once and passed on; a nonzero value is what tells KindOf the window is a
    // message box.
    WindowView view{std::move(*state), {}, Robot::MessageBoxIcon(window)};
    for (HWND child : view.window.children) {
        auto childState = window::QueryWindow(child);
        // A child that cannot be queried, or is hidden, is left out, so item order is child order
        // among the visible ones.
        if (childState && childState->Visible()) {
            const ItemKind kind = KindOf(*childState, view.messageBoxIcon != 0);
            view.items.push_back(ViewItem{std::move(*childState), kind});
        }
    }
    return view;
}

HWND ActiveWindow() {
    const std::vector<HWND> windows = window::TopLevelWindows();
    // Walks from the end of the list; a disabled owner of a modal dialog is skipped, so the dialog
    // is found instead.
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        const auto state = window::QueryWindow(*window);
        if (state && state->Visible() && state->Enabled()) {
            return *window;
        }
    }
    return nullptr;
}

std::optional<WindowView> ReadActiveWindow() {
    HWND const active = ActiveWindow();
    return active != nullptr ? ReadWindowView(active) : std::nullopt;
}

bool AnyWindowShows(std::string_view text) {
    return std::ranges::any_of(window::TopLevelWindows(), [&](HWND window) {
        const auto view = ReadWindowView(window);
        // A window that cannot be read, or is hidden, counts as not showing the text.
        return view && view->window.Visible() && Shows(*view, text);
    });
}

} // namespace platform::display::console
