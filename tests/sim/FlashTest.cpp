/*
 * Tests sim::Flash, whose pages of 16-bit words start erased and appear to the host as bytes, low
 * byte of each word first. The tests check that byte writes may span pages and half words, that
 * programming can only clear bits until the page is erased, and that bad page numbers and
 * oversized word lists throw.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/Flash.h"

namespace {

TEST(Flash, ShowsWordsToTheHostLeastSignificantByteFirst) {
    sim::Flash flash(3, 4);
    EXPECT_EQ(flash.ReadBytes(0, 0, 24), std::vector<std::uint8_t>(24, 0xFF));

    // Bytes 5 to 10 of page 0 run on into page 1; an odd start and end leave half words alone.
    const std::vector<std::uint8_t> bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    flash.WriteBytes(0, 5, bytes);
    // Byte 5 is the high byte of word 2, so that word becomes 0x11FF; bytes 6 and 7 fill word 3
    // low byte first, giving 0x3322.
    EXPECT_EQ(std::vector<std::uint16_t>(flash.Page(0).begin(), flash.Page(0).end()),
              (std::vector<std::uint16_t>{0xFFFF, 0xFFFF, 0x11FF, 0x3322}));
    // Bytes 8 to 10 carry on into page 1: 0x44 and 0x55 make word 0, 0x66 is the low byte of word
    // 1, and its high byte stays 0xFF.
    EXPECT_EQ(std::vector<std::uint16_t>(flash.Page(1).begin(), flash.Page(1).end()),
              (std::vector<std::uint16_t>{0x5544, 0xFF66, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(flash.ReadBytes(0, 5, 6), bytes);
    EXPECT_EQ(flash.ReadBytes(2, 0, 8), std::vector<std::uint8_t>(8, 0xFF));
}

TEST(Flash, ProgrammingClearsBitsOnlyUntilThePageIsErased) {
    sim::Flash flash(2, 2);
    flash.ProgramPage(1, std::vector<std::uint16_t>{0x0F0F, 0x1234});
    // The result here matches an AND of the two programs: 0x0F0F with 0xF0FF leaves 0x000F, and
    // programming 0xFFFF leaves 0x1234 unchanged.
    flash.ProgramPage(1, std::vector<std::uint16_t>{0xF0FF, 0xFFFF});
    EXPECT_EQ(flash.Page(1)[0], 0x000F);
    EXPECT_EQ(flash.Page(1)[1], 0x1234);
    flash.ErasePage(1);
    flash.ProgramPage(1, std::vector<std::uint16_t>{0xF0FF, 0xFFFF});
    EXPECT_EQ(flash.Page(1)[0], 0xF0FF);
    EXPECT_EQ(flash.Page(0)[0], sim::Flash::erasedWord);

    // One word for a two-word page is refused, and page 2 of a two-page flash is out of range.
    EXPECT_THROW(flash.ProgramPage(1, std::vector<std::uint16_t>{0}), std::invalid_argument);
    EXPECT_THROW(flash.ErasePage(2), std::out_of_range);
}

TEST(Flash, ProgramsTheFirstWordsOfAPageAndLeavesTheRest) {
    sim::Flash flash(1, 3);
    flash.ProgramWords(0, std::vector<std::uint16_t>{0x1234, 0x5678});
    EXPECT_EQ(std::vector<std::uint16_t>(flash.Page(0).begin(), flash.Page(0).end()),
              (std::vector<std::uint16_t>{0x1234, 0x5678, sim::Flash::erasedWord}));
    // Four words cannot fit a three-word page.
    EXPECT_THROW(flash.ProgramWords(0, std::vector<std::uint16_t>(4, 0)), std::invalid_argument);
}

} // namespace
