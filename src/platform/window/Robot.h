#pragma once
// The robot that drives the window system for tests (and, later, for a person at a text console). It
// finds windows as someone looking at the screen would: visible top-level windows, in the order they were
// created. It reads window state directly, never through a window's thread, and gives input the way a
// person does: through the input slot of the thread that owns the window.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/WinUser.h"

namespace Robot {

// Every field that is set must match.
struct WindowQuery {
    std::optional<std::wstring> caption{};
    std::optional<std::wstring> className{};
    // nullptr asks for windows without an owner.
    std::optional<HWND> owner{};
};

std::vector<HWND> FindTopLevelWindows(const WindowQuery& query = {});
// The first match, or null.
HWND FindTopLevelWindow(const WindowQuery& query);
HWND FindTopLevelWindow(std::wstring_view caption);
// Waits at most the given platform time for a match; null when none appeared.
HWND WaitForTopLevelWindow(const WindowQuery& query, DWORD milliseconds);
HWND WaitForTopLevelWindow(std::wstring_view caption, DWORD milliseconds);
// Waits at most the given platform time until the condition holds, checking it again after every change of
// window state; returns whether it held. Meanwhile the calling thread handles the messages sent to its own
// windows, as a thread waiting in SendMessageW does, so that a thread sending to them is not held up.
bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds);

// Empty for a handle that is not a window.
std::wstring Text(HWND window);
std::wstring ClassName(HWND window);
std::vector<HWND> Children(HWND window);
// Null when the window has no child of that id.
HWND Child(HWND window, int id);
// The window's own state.
bool IsEnabled(HWND window);
// The window and its parents are visible.
bool IsVisible(HWND window);

struct Button {
    int id;
    std::wstring text;

    bool operator==(const Button&) const = default;
};

std::wstring MessageBoxText(HWND box);
// The MB_ICON value of the icon shown, or 0 when there is none.
UINT MessageBoxIcon(HWND box);
// In their order from left to right.
std::vector<Button> MessageBoxButtons(HWND box);
// FALSE when the box has no such button or it does not take input.
BOOL PressMessageBoxButton(HWND box, int id);

BOOL Click(HWND window);
BOOL PressEnter(HWND window);
BOOL PressEscape(HWND window);
BOOL ClickCloseBox(HWND window);
BOOL ChooseSystemCommand(HWND window, WPARAM command);

} // namespace Robot
