#pragma once
// How a back-end whose device announces when its next packet is due carries out a pipe read: it looks at the
// device under its own lock and, until a look finishes the read, waits on platform time for the packet to
// come due, for the device to change, for the read's time-out or for an abort of its pipe, whichever comes
// first.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/base/WinTypes.h"

namespace platform::usb {

// What one look at the device found: the read's result when it is finished (a packet taken, an unplugged
// device), else when the next packet is due, if one is announced.
struct PacketLook {
    std::optional<DWORD> result;
    std::optional<std::uint64_t> nextDue;
};

// How often each pipe of a device has been aborted, guarded by the device's lock. A count, not a flag: a
// read compares it with what it was at the read's first look, so an abort ends the reads waiting at that
// moment and no read that starts after it, and nobody ever has to clear it.
class PipeAborts {
public:
    // Called under the device's lock; the caller then sets the event its readers wait on.
    void Abort(UCHAR pipeId) { ++counts[pipeId]; }
    std::uint64_t Count(UCHAR pipeId) const {
        const auto found = counts.find(pipeId);
        return found == counts.end() ? 0 : found->second;
    }

private:
    std::map<UCHAR, std::uint64_t> counts;
};

// A read of the pipe `pipeId`: looks with `look(now)` under `mutex`, the platform time read under that same
// lock so that the device never sees time run backwards, and waits on the manual-reset event `changed`
// between looks. Whoever changes the device, or aborts the pipe in `aborts`, sets `changed` after the
// change; the event is reset under the lock, so no change is missed. Returns the finishing look's result,
// ERROR_OPERATION_ABORTED once the pipe has been aborted after the first look (checked before any later
// look, so an aborted read takes no packet), or ERROR_SEM_TIMEOUT once `timeout` milliseconds (0: no limit)
// have passed without either. Blocks only in platform waits.
DWORD WaitForPacket(std::mutex& mutex, HANDLE changed, DWORD timeout, const PipeAborts& aborts, UCHAR pipeId,
                    const std::function<PacketLook(std::uint64_t now)>& look);

} // namespace platform::usb
