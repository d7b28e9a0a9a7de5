#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/BlockChecksum.h"
#include "usb/BlockCrc.h"
#include "usb/FormatHex.h"

namespace {

using CUsbController::BlockCrc;
using CUsbController::FormatHex;

TEST(BlockCrc, GivesTheProtocolsCheckValues) {
    const std::string digits = "123456789";
    EXPECT_EQ(BlockCrc(reinterpret_cast<const BYTE*>(digits.data()), 9), 0x07B7FB50u);
    EXPECT_EQ(BlockCrc(nullptr, 0), 0xFB3EE248u);
}

// The installer's table-driven checksum and the amplifier's bitwise one are written apart: each checks the
// other over blocks of every length up to a page.
TEST(BlockCrc, AgreesWithTheAmplifiersOwnChecksum) {
    std::vector<BYTE> block;
    std::uint32_t seed = 1;
    for (int length = 0; length <= 512; ++length) {
        ASSERT_EQ(BlockCrc(block.data(), static_cast<DWORD>(block.size())), sim::BlockChecksum(block))
            << "length " << length;
        seed = seed * 1103515245 + 12345;
        block.push_back(static_cast<BYTE>(seed >> 16));
    }
}

TEST(FormatHex, WritesUpperCaseDigitsWithoutLeadingZeros) {
    const std::vector<std::pair<DWORD, std::string>> cases{
        {0, "0"}, {0x1A2B, "1A2B"}, {255, "FF"}, {0x100, "100"}, {0xFFFFFFFF, "FFFFFFFF"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FormatHex(value), text);
    }
}

} // namespace
