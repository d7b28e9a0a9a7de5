#pragma once
// A top-level window as the console shows it: its own state and that of its visible children, read at one
// moment, each child taken for what it is to a person (a text to read, a button to press, a list to pick
// from). Reading never sends a message and never waits for a window's thread, so any thread may read,
// the display's own included; a window destroyed meanwhile reads as nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/WindowState.h"

namespace platform::display::console {

enum class ItemKind {
    Text,
    Edit,
    // A bitmap or icon the console cannot draw.
    Picture,
    // The icon of a message box, which says what kind of message it is.
    MessageBoxIcon,
    PushButton,
    CheckBox,
    // A static that tells its parent of clicks (SS_NOTIFY): it is pressed like a button.
    Link,
    DropDownList,
    ProgressBar
};

struct ViewItem {
    window::WindowState state;
    ItemKind kind = ItemKind::Text;

    // Number keys click it.
    bool Clickable() const;
};

// One entry of a drop-down list.
struct ListEntry {
    HWND list = nullptr;
    int index = 0;
};

struct WindowView {
    window::WindowState window;
    // The visible children, in child order.
    std::vector<ViewItem> items;
    // A message box's MB_ICON value; 0 for other windows.
    UINT messageBoxIcon = 0;

    // What number keys click, in child order: key 1 is the first.
    std::vector<const ViewItem*> Clickable() const;
    // The entries of every drop-down list, in child order: key a is the first.
    std::vector<ListEntry> Entries() const;
    // The system-menu commands offered besides the close box, in menu order: key A is the first.
    std::vector<window::MenuItem> MenuCommands() const;
    bool HasCloseBox() const;
};

// What a person reads on the item: without mnemonics where the control draws them.
std::wstring ShownText(const ViewItem& item);

std::optional<WindowView> ReadWindowView(HWND window);
// The window a person works in: the last-created top-level window that is visible and enabled (a modal
// dialog or box disables its owner). Null when there is none.
HWND ActiveWindow();
// The active window's view; nothing when no window is active.
std::optional<WindowView> ReadActiveWindow();
// Some visible window shows the text (UTF-8), within its caption, a child's text or a list entry.
bool AnyWindowShows(std::string_view text);

} // namespace platform::display::console
