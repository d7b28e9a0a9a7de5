/*
 * Feeds each byte into the top of a 32-bit register and, for each of its eight bits, shifts left
 * and folds the polynomial back in whenever a set bit falls out of the top.
 */
#include "sim/BlockChecksum.h"

namespace sim {

namespace {

constexpr std::uint32_t polynomial = 0x04C11DB7;

} // namespace

std::uint32_t BlockChecksum(std::span<const std::uint8_t> block) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const std::uint8_t byte : block) {
        crc ^= static_cast<std::uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            const bool carry = (crc & 0x80000000) != 0;
            crc <<= 1;
            if (carry) {
                crc ^= polynomial;
            }
        }
    }
    return crc ^ polynomial;
}

} // namespace sim
