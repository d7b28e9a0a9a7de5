#pragma once

#include <string>
#include <vector>

#include "platform/window/WinUser.h"

// A window of the calling thread that records every registered or progress bar message it receives. Log
// lines carried by UM_SET_DISPLAY_STRING are taken over and freed, as the main dialog does.
class RecordingWindow {
public:
    struct Received {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::wstring line;
        DWORD thread;

        bool operator==(const Received&) const = default;
    };

    RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;
    ~RecordingWindow();

    HWND Handle() const { return hwnd; }
    const std::vector<Received>& Messages() const { return received; }
    std::vector<std::wstring> Lines() const;

private:
    static LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd;
    std::vector<Received> received;
};

// Runs the calling thread's message loop for the given platform time.
void PumpMessagesFor(DWORD milliseconds);
