#include "sim/Model.h"

namespace sim {

namespace {

// Both controllers erase a page in 20 ms and program a word in up to 40 us, 256 words in about 10 ms.
constexpr std::uint32_t pageErase = 20;
constexpr std::uint32_t pageProgram = 10;

} // namespace

const Model& Model::Tarn() {
    static const Model tarn{
        .appName = "Tarn",
        .bootName = "Tarn_boot",
        .release = 0x0113,
        .blockCount = 1,
        .pagesInBlock = 32,
        .wordsPerPage = 256,
        .bitsPerWord = 16,
        .firstCodePage = 16,
        .codePages = 14,
        .bootPage = 30,
        .bootWordOffset = 240,
        .bootWords = 16,
        .customizationPage = 30,
        .customizationWords = 128,
        .pageEraseMilliseconds = pageErase,
        .pageProgramMilliseconds = pageProgram,
    };
    return tarn;
}

const Model& Model::Vale() {
    static const Model vale{
        .appName = "Vale",
        .bootName = "Vale_boot",
        .release = 0x0114,
        .blockCount = 1,
        .pagesInBlock = 128,
        .wordsPerPage = 256,
        .bitsPerWord = 16,
        .firstCodePage = 32,
        .codePages = 32,
        .bootPage = 118,
        .bootWordOffset = 0,
        .bootWords = 256,
        .customizationPage = 110,
        .customizationWords = 256,
        .pageEraseMilliseconds = pageErase,
        .pageProgramMilliseconds = pageProgram,
    };
    return vale;
}

} // namespace sim
