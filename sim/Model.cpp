#include "sim/Model.h"

namespace sim {

namespace {

// Both controllers erase a page in 20 ms and program a word in up to 40 us, 256 words in about 10 ms.
constexpr std::uint32_t pageErase = 20;
constexpr std::uint32_t pageProgram = 10;

} // namespace

const Model& Model::Tarn() {
    static const Model tarn{"Tarn", "Tarn_boot", 0x0113, 1,  32, 256, 16,        16,
                            14,     30,          240,    16, 30, 128, pageErase, pageProgram};
    return tarn;
}

const Model& Model::Vale() {
    static const Model vale{"Vale", "Vale_boot", 0x0114, 1,   128, 256, 16,        32,
                            32,     118,         0,      256, 110, 256, pageErase, pageProgram};
    return vale;
}

} // namespace sim
