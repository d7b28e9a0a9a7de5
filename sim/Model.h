#pragma once

#include <cstdint>
#include <string_view>

namespace sim {

// What distinguishes one amplifier model from another to its controller: names, USB release number, flash
// geometry, where the firmware's parts lie in flash, and how long the flash takes to erase and program a
// page. Flash places are page numbers of block 0 and 16-bit word offsets within a page.
struct Model {
    std::string_view appName;
    std::string_view bootName;
    std::uint16_t release;

    std::uint32_t blockCount;
    std::uint32_t pagesInBlock;
    std::uint32_t wordsPerPage;
    std::uint32_t bitsPerWord;

    // The bootloader lives in the pages below the code area and refuses to program them.
    std::uint32_t firstCodePage;
    std::uint32_t codePages;

    std::uint32_t bootPage;
    std::uint32_t bootWordOffset;
    std::uint32_t bootWords;

    std::uint32_t customizationPage;
    std::uint32_t customizationWords;

    std::uint32_t pageEraseMilliseconds;
    std::uint32_t pageProgramMilliseconds;

    std::uint32_t PageBytes() const { return wordsPerPage * 2; }
    std::uint32_t CodeBytes() const { return codePages * PageBytes(); }

    // The 56F8014 amplifier.
    static const Model& Tarn();
    // The 56F8037 amplifier.
    static const Model& Vale();
};

} // namespace sim
