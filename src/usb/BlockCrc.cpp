#include "usb/BlockCrc.h"

#include <array>

namespace CUsbController {

namespace {

constexpr DWORD polynomial = 0x04C11DB7;

// Entry i is the checksum register after shifting the byte i through it: built once, before any transfer.
constexpr std::array<DWORD, 256> MakeTable() {
    std::array<DWORD, 256> table{};
    for (DWORD index = 0; index < table.size(); ++index) {
        DWORD entry = index << 24;
        for (int bit = 0; bit < 8; ++bit) {
            entry = (entry & 0x80000000) != 0 ? (entry << 1) ^ polynomial : entry << 1;
        }
        table[index] = entry;
    }
    return table;
}

constexpr std::array<DWORD, 256> table = MakeTable();

} // namespace

DWORD BlockCrc(const BYTE* data, DWORD length) {
    DWORD crc = 0xFFFFFFFF;
    for (DWORD index = 0; index < length; ++index) {
        crc = (crc << 8) ^ table[(crc >> 24) ^ data[index]];
    }
    return crc ^ polynomial;
}

} // namespace CUsbController
