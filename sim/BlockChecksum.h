#pragma once

#include <cstdint>
#include <span>

namespace sim {

// The amplifier's own checksum of a block, computed bit by bit as a small controller would: the CRC-32 of
// the bytes most significant bit first (polynomial 0x04C11DB7, initial value 0xFFFFFFFF, no reflection),
// finished with an exclusive-or of 0x04C11DB7. Written apart from the installer's table-driven one, so that
// each side checks the other.
std::uint32_t BlockChecksum(std::span<const std::uint8_t> block);

} // namespace sim
