#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

// Program flash of 16-bit words in pages, as the controller sees it. The host sees the same words as bytes,
// each word least significant byte first: word w of a page is bytes 2w and 2w+1 of that page.
class Flash {
public:
    static constexpr std::uint16_t erasedWord = 0xFFFF;

    // Every word erased, as a new chip comes.
    Flash(std::uint32_t pageCount, std::uint32_t wordsPerPage);

    std::uint32_t PageCount() const { return pageCount; }
    std::uint32_t WordsPerPage() const { return wordsPerPage; }

    // A page number at or above PageCount() throws std::out_of_range in every operation.
    std::span<const std::uint16_t> Page(std::uint32_t page) const;
    void ErasePage(std::uint32_t page);
    // Programming only clears bits, so a page holds exactly the given words only after an erase. Throws
    // std::invalid_argument unless exactly one page of words is given.
    void ProgramPage(std::uint32_t page, std::span<const std::uint16_t> words);
    // Programs the first words of a page, as the flash does one word after another until its power goes.
    // Throws std::invalid_argument for more words than a page holds.
    void ProgramWords(std::uint32_t page, std::span<const std::uint16_t> words);

    // Bytes from a byte offset of a page, running on into the following pages.
    std::vector<std::uint8_t> ReadBytes(std::uint32_t page, std::size_t byteOffset, std::size_t length) const;
    // Erases and programs every page the bytes touch, keeping the rest of those pages: the way a device
    // leaves the factory with its firmware.
    void WriteBytes(std::uint32_t page, std::size_t byteOffset, std::span<const std::uint8_t> bytes);

private:
    // The page's words, const or not as the flash is; checks the page number.
    template <typename Self>
    static auto PageOf(Self& self, std::uint32_t page);
    std::span<std::uint16_t> MutablePage(std::uint32_t page);

    std::uint32_t pageCount;
    std::uint32_t wordsPerPage;
    std::vector<std::uint16_t> words;
};

// The host's byte view of words.
std::vector<std::uint8_t> BytesOfWords(std::span<const std::uint16_t> words);
// Puts bytes into words from a byte position of the byte view; the other byte of a word that is covered by
// half keeps its value. The words must hold the bytes.
void PutBytes(std::span<std::uint16_t> words, std::size_t byteOffset, std::span<const std::uint8_t> bytes);

} // namespace sim
