#pragma once
// What a conversation with an amplifier on realistic timing requires by itself, read from the amplifier's
// trace: the frames that carry each command and its reply, the time the amplifier was busy, and the
// prescribed silence of every resynchronisation. Whatever a run takes beyond it is the host's own time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/Amplifier.h"

namespace bench {

// Bytes travel in packets of 8, one per 1 ms frame each way.
inline constexpr std::uint64_t packetBytes = 8;
inline constexpr std::uint64_t resyncSilence = 500;

std::uint64_t Frames(std::uint64_t bytes);
// The frames of a command line as the installer must write it: an upload sends its line and data in one
// write and its 4-byte checksum in a second.
std::uint64_t CommandFrames(const std::string& command);

struct Requirement {
    std::uint64_t milliseconds = 0;
    std::size_t exchanges = 0;
    std::size_t resyncs = 0;
};

// What the exchanges from the trace entry `mark` on require. A lone ";" answered by nothing and followed by
// silence is a resynchronisation, whose drain ends only after its prescribed silence.
Requirement Required(const std::vector<sim::TraceEntry>& trace, std::size_t mark);

} // namespace bench
