#include "platform/usb/WaitForPacket.h"

#include <algorithm>

#include "platform/base/PlatformClock.h"
#include "platform/base/Synchronization.h"
#include "platform/base/WinError.h"

namespace platform::usb {

namespace {

// What a read fixes at its first look: its deadline and the aborts its pipe had already seen.
struct ReadStart {
    std::optional<std::uint64_t> deadline;
    std::uint64_t aborts;
};

} // namespace

DWORD WaitForPacket(std::mutex& mutex, HANDLE changed, DWORD timeout, const PipeAborts& aborts, UCHAR pipeId,
                    const std::function<PacketLook(std::uint64_t now)>& look) {
    std::optional<ReadStart> start;
    for (;;) {
        std::uint64_t now = 0;
        std::optional<std::uint64_t> wakeAt;
        {
            std::lock_guard lock(mutex);
            now = GetTickCount64();
            if (!start) {
                start = ReadStart{timeout != 0 ? std::optional(now + timeout) : std::nullopt,
                                  aborts.Count(pipeId)};
            } else if (aborts.Count(pipeId) != start->aborts) {
                return ERROR_OPERATION_ABORTED;
            }
            const PacketLook seen = look(now);
            if (seen.result) {
                return *seen.result;
            }
            const std::optional<std::uint64_t>& deadline = start->deadline;
            if (deadline && now >= *deadline) {
                return ERROR_SEM_TIMEOUT;
            }
            wakeAt = seen.nextDue;
            if (deadline && (!wakeAt || *deadline < *wakeAt)) {
                wakeAt = deadline;
            }
            ResetEvent(changed);
        }
        // INFINITE itself would be a wait without end, and a longer gap would wrap around.
        WaitForSingleObject(changed,
                            wakeAt ? static_cast<DWORD>(std::min<std::uint64_t>(*wakeAt - now, INFINITE - 1))
                                   : INFINITE);
    }
}

} // namespace platform::usb
