/*
 * Gathers window changes between two looks by the view: one mutex guards all state, the recorded
 * set keeps each window once in pending, and the woken flag makes WindowChanged call wake only
 * once until Take clears both and hands over pending.
 */
#include "platform/display/qt/ChangeQueue.h"

#include <utility>

namespace platform::display::qt {
namespace {

// These changes can alter which windows the view shows; any other change only alters a window
// already known.
bool ChangesStructure(window::WindowChange change) {
    using window::WindowChange;
    return change == WindowChange::Created || change == WindowChange::Destroyed ||
           change == WindowChange::Visible || change == WindowChange::Owner || change == WindowChange::Id;
}

} // namespace

void ChangeQueue::SetWake(std::function<void()> newWake) {
    const std::lock_guard lock(mutex);
    wake = std::move(newWake);
    woken = false;
}

void ChangeQueue::WindowChanged(HWND hwnd, window::WindowChange change) {
    const std::lock_guard lock(mutex);
    if (recorded.insert(hwnd).second) {
        pending.windows.push_back(hwnd);
    }
    // Once set, structure stays true until Take, whatever changes come after.
    pending.structure = pending.structure || ChangesStructure(change);
    if (!woken && wake) {
        woken = true;
        wake();
    }
}

ChangeQueue::Changes ChangeQueue::Take() {
    const std::lock_guard lock(mutex);
    woken = false;
    recorded.clear();
    return std::exchange(pending, {});
}

} // namespace platform::display::qt
