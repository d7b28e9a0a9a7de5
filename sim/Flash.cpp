#include "sim/Flash.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

Flash::Flash(std::uint32_t pageCount, std::uint32_t wordsPerPage)
    : pageCount(pageCount), wordsPerPage(wordsPerPage),
      words(static_cast<std::size_t>(pageCount) * wordsPerPage, erasedWord) {}

template <typename Self>
auto Flash::PageOf(Self& self, std::uint32_t page) {
    if (page >= self.pageCount) {
        throw std::out_of_range("flash page out of range");
    }
    return std::span(self.words)
        .subspan(static_cast<std::size_t>(page) * self.wordsPerPage, self.wordsPerPage);
}

std::span<const std::uint16_t> Flash::Page(std::uint32_t page) const {
    return PageOf(*this, page);
}

std::span<std::uint16_t> Flash::MutablePage(std::uint32_t page) {
    return PageOf(*this, page);
}

void Flash::ErasePage(std::uint32_t page) {
    std::ranges::fill(MutablePage(page), erasedWord);
}

void Flash::ProgramPage(std::uint32_t page, std::span<const std::uint16_t> data) {
    if (data.size() != wordsPerPage) {
        throw std::invalid_argument("a page is programmed whole");
    }
    ProgramWords(page, data);
}

void Flash::ProgramWords(std::uint32_t page, std::span<const std::uint16_t> data) {
    if (data.size() > wordsPerPage) {
        throw std::invalid_argument("more words than a page holds");
    }
    const std::span<std::uint16_t> target = MutablePage(page);
    for (std::size_t index = 0; index < data.size(); ++index) {
        target[index] &= data[index];
    }
}

std::vector<std::uint8_t> Flash::ReadBytes(std::uint32_t page, std::size_t byteOffset,
                                           std::size_t length) const {
    const std::size_t pageBytes = static_cast<std::size_t>(wordsPerPage) * 2;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(length);
    while (bytes.size() < length) {
        page += static_cast<std::uint32_t>(byteOffset / pageBytes);
        byteOffset %= pageBytes;
        const std::vector<std::uint8_t> pageBytesView = BytesOfWords(Page(page));
        const std::size_t count = std::min(length - bytes.size(), pageBytes - byteOffset);
        bytes.insert(bytes.end(), pageBytesView.begin() + static_cast<std::ptrdiff_t>(byteOffset),
                     pageBytesView.begin() + static_cast<std::ptrdiff_t>(byteOffset + count));
        byteOffset += count;
    }
    return bytes;
}

void Flash::WriteBytes(std::uint32_t page, std::size_t byteOffset, std::span<const std::uint8_t> bytes) {
    const std::size_t pageBytes = static_cast<std::size_t>(wordsPerPage) * 2;
    while (!bytes.empty()) {
        page += static_cast<std::uint32_t>(byteOffset / pageBytes);
        byteOffset %= pageBytes;
        const std::size_t count = std::min(bytes.size(), pageBytes - byteOffset);
        const std::span<const std::uint16_t> current = Page(page);
        std::vector<std::uint16_t> updated(current.begin(), current.end());
        PutBytes(updated, byteOffset, bytes.first(count));
        ErasePage(page);
        ProgramPage(page, updated);
        bytes = bytes.subspan(count);
        byteOffset += count;
    }
}

std::vector<std::uint8_t> BytesOfWords(std::span<const std::uint16_t> words) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(words.size() * 2);
    for (const std::uint16_t word : words) {
        bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    return bytes;
}

void PutBytes(std::span<std::uint16_t> words, std::size_t byteOffset, std::span<const std::uint8_t> bytes) {
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        const std::size_t position = byteOffset + index;
        std::uint16_t& word = words[position / 2];
        if (position % 2 == 0) {
            word = static_cast<std::uint16_t>((word & 0xFF00) | bytes[index]);
        } else {
            word = static_cast<std::uint16_t>((word & 0x00FF) | (bytes[index] << 8));
        }
    }
}

} // namespace sim
