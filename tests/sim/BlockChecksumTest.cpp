#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "sim/BlockChecksum.h"

namespace {

std::uint32_t ChecksumOf(std::string_view text) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return sim::BlockChecksum(bytes);
}

TEST(BlockChecksum, GivesTheProtocolsCheckValues) {
    EXPECT_EQ(ChecksumOf("123456789"), 0x07B7FB50u);
    EXPECT_EQ(ChecksumOf(""), 0xFB3EE248u);
}

TEST(BlockChecksum, NoticesEverySingleBitChangeOfAPage) {
    std::vector<std::uint8_t> page(512);
    for (std::size_t index = 0; index < page.size(); ++index) {
        page[index] = static_cast<std::uint8_t>(index * 7 + 3);
    }
    const std::uint32_t original = sim::BlockChecksum(page);
    for (std::size_t bit = 0; bit < page.size() * 8; ++bit) {
        page[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        ASSERT_NE(sim::BlockChecksum(page), original) << "bit " << bit;
        page[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    }
}

} // namespace
