#include "ProtocolFloor.h"

namespace bench {

std::uint64_t Frames(std::uint64_t bytes) {
    return (bytes + packetBytes - 1) / packetBytes;
}

std::uint64_t CommandFrames(const std::string& command) {
    const std::uint64_t line = command.size() + 1;
    if (command.starts_with('u')) {
        const std::uint64_t words = std::stoull(command.substr(1), nullptr, 16);
        return Frames(line + 2 * words) + Frames(4);
    }
    return Frames(line);
}

namespace {

// A lone ";" starts a resynchronisation only when silence follows it: a ";" that the next command follows
// within less than the silence is a line ending sent on its own (as an amplifier's first probe is), which
// waits for nothing.
bool IsResync(const std::vector<sim::TraceEntry>& trace, std::size_t index) {
    if (!trace[index].text.empty()) {
        return false;
    }
    for (std::size_t next = index + 1; next < trace.size(); ++next) {
        if (trace[next].kind == sim::TraceEntry::Kind::Command) {
            return trace[next].time - trace[index].time >= resyncSilence;
        }
    }
    return true;
}

} // namespace

Requirement Required(const std::vector<sim::TraceEntry>& trace, std::size_t mark) {
    Requirement required;
    for (std::size_t index = mark; index < trace.size(); ++index) {
        const sim::TraceEntry& entry = trace[index];
        if (entry.kind != sim::TraceEntry::Kind::Command) {
            continue;
        }
        ++required.exchanges;
        required.milliseconds += CommandFrames(entry.text);
        const bool replied =
            index + 1 < trace.size() && trace[index + 1].kind == sim::TraceEntry::Kind::Reply;
        if (replied) {
            const sim::TraceEntry& reply = trace[index + 1];
            required.milliseconds += (reply.time - entry.time) + Frames(reply.text.size());
        } else if (IsResync(trace, index)) {
            ++required.resyncs;
            required.milliseconds += resyncSilence;
        }
    }
    return required;
}

} // namespace bench
