#pragma once
// Handles of the objects that are not kernel objects (device information sets, WinUSB interfaces): opaque
// values that are never reused, so a stale handle fails instead of reaching a newer object. Each table
// hands out values of its own residue modulo 4, and kernel handles are multiples of 4, so a handle of
// one kind never names an object of another.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform::usb::detail {

template <class T>
class HandleTable {
public:
    explicit HandleTable(std::uintptr_t residue) : next(residue) {}

    void* Insert(std::shared_ptr<T> object) {
        std::lock_guard lock(mutex);
        auto* const handle = reinterpret_cast<void*>(next);
        next += 4;
        objects.emplace(handle, std::move(object));
        return handle;
    }

    std::shared_ptr<T> Find(void* handle) const {
        std::lock_guard lock(mutex);
        const auto found = objects.find(handle);
        return found == objects.end() ? nullptr : found->second;
    }

    // The object leaves the table; the caller's reference lets it die outside the table's lock.
    std::shared_ptr<T> Take(void* handle) {
        std::lock_guard lock(mutex);
        const auto found = objects.find(handle);
        if (found == objects.end()) {
            return nullptr;
        }
        std::shared_ptr<T> object = std::move(found->second);
        objects.erase(found);
        return object;
    }

private:
    mutable std::mutex mutex;
    std::uintptr_t next;
    std::unordered_map<void*, std::shared_ptr<T>> objects;
};

} // namespace platform::usb::detail
