#include "LogWindow.h"

#include <memory>

#include "threading/RegisteredMessages.h"

LogWindow::LogWindow()
    : window({.style = 0,
              .handler = [this](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
                  if (message != Threading::UM_SET_DISPLAY_STRING) {
                      return std::nullopt;
                  }
                  const std::unique_ptr<std::wstring> line(reinterpret_cast<std::wstring*>(lParam));
                  lines.push_back(line ? *line : std::wstring());
                  return 0;
              }}) {}

std::vector<std::tuple<UINT, WPARAM, LPARAM>> LogWindow::Messages(UINT first, UINT last) const {
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> messages;
    for (const Received& received : window.Log().Entries()) {
        if (received.message >= first && received.message <= last) {
            messages.emplace_back(received.message, received.wParam, received.lParam);
        }
    }
    return messages;
}
