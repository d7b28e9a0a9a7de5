#include "platform/framework/CWnd.h"

#include <mutex>
#include <unordered_map>

namespace {

struct HandleMap {
    std::mutex mutex;
    std::unordered_map<HWND, CWnd*> objects;
};

HandleMap& Handles() {
    // Never destroyed: window objects of static lifetime detach themselves after static destruction began.
    static HandleMap* const map = new HandleMap;
    return *map;
}

} // namespace

CWnd::~CWnd() {
    Detach();
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    HandleMap& map = Handles();
    std::lock_guard guard(map.mutex);
    const auto found = map.objects.find(hwnd);
    return found == map.objects.end() ? nullptr : found->second;
}

BOOL CWnd::Attach(HWND hwnd) {
    if (hwnd == nullptr || m_hWnd != nullptr) {
        return FALSE;
    }
    HandleMap& map = Handles();
    std::lock_guard guard(map.mutex);
    if (!map.objects.emplace(hwnd, this).second) {
        return FALSE;
    }
    m_hWnd = hwnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND const hwnd = m_hWnd;
    if (hwnd != nullptr) {
        HandleMap& map = Handles();
        std::lock_guard guard(map.mutex);
        map.objects.erase(hwnd);
        m_hWnd = nullptr;
    }
    return hwnd;
}
