#include "platform/window/Observers.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/Synchronization.h"
#include "platform/window/ChangeWatch.h"

namespace platform::window {
namespace {

// The attached display and the events of the change watches. Its lock is held only to copy or change
// them: displays are told and events signalled outside it.
struct Observers {
    std::mutex mutex;
    std::shared_ptr<Display> display;
    std::vector<HANDLE> watches;
};

Observers& TheObservers() {
    // Never destroyed: windows may change up to the end of the process.
    static Observers* const observers = new Observers;
    return *observers;
}

} // namespace

void AttachDisplay(std::shared_ptr<Display> display) {
    Observers& observers = TheObservers();
    std::lock_guard guard(observers.mutex);
    observers.display = std::move(display);
}

void DetachDisplay() {
    AttachDisplay(nullptr);
}

ChangeWatch::ChangeWatch() : event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    Observers& observers = TheObservers();
    std::lock_guard guard(observers.mutex);
    observers.watches.push_back(event);
}

ChangeWatch::~ChangeWatch() {
    {
        Observers& observers = TheObservers();
        std::lock_guard guard(observers.mutex);
        std::erase(observers.watches, event);
    }
    CloseHandle(event);
}

namespace detail {

void Notify(HWND hwnd, WindowChange change) {
    Observers& observers = TheObservers();
    std::shared_ptr<Display> display;
    std::vector<HANDLE> watches;
    {
        std::lock_guard guard(observers.mutex);
        display = observers.display;
        watches = observers.watches;
    }
    if (display) {
        display->WindowChanged(hwnd, change);
    }
    // A watch destroyed meanwhile has closed its event; signalling a closed handle does nothing.
    for (HANDLE event : watches) {
        SetEvent(event);
    }
}

} // namespace detail
} // namespace platform::window
