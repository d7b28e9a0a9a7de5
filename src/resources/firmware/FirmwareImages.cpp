#include "resources/firmware/FirmwareImages.h"

#include <cstddef>
#include <iterator>

namespace resources {

namespace {

// An image file of another size than the model's flash holds fails the build here rather than an update.
template <std::size_t expected, std::size_t actual>
constexpr std::span<const std::uint8_t> Sized(const std::uint8_t (&bytes)[actual]) {
    static_assert(actual == expected, "a firmware image does not have its model's size");
    return bytes;
}

constexpr std::size_t tarnCodeBytes = 7168;
constexpr std::size_t tarnBootBytes = 32;
constexpr std::size_t tarnCustomizationBytes = 256;
constexpr std::size_t valeCodeBytes = 16384;
constexpr std::size_t valeBootBytes = 512;
constexpr std::size_t valeCustomizationBytes = 512;

constexpr std::uint8_t tarnCode[] = {
#include "Tarn/2.02/code.inc"
};
constexpr std::uint8_t tarnBoot[] = {
#include "Tarn/2.02/boot.inc"
};
constexpr std::uint8_t tarnPreviousCode[] = {
#include "Tarn/2.01/code.inc"
};
constexpr std::uint8_t tarnPreviousBoot[] = {
#include "Tarn/2.01/boot.inc"
};
constexpr std::uint8_t tarnCustomization0[] = {
#include "Tarn/customization0.inc"
};
constexpr std::uint8_t tarnCustomization1[] = {
#include "Tarn/customization1.inc"
};
constexpr std::uint8_t tarnCustomization2[] = {
#include "Tarn/customization2.inc"
};
constexpr std::uint8_t tarnCustomization3[] = {
#include "Tarn/customization3.inc"
};
constexpr std::uint8_t tarnCustomization4[] = {
#include "Tarn/customization4.inc"
};
constexpr std::uint8_t tarnCustomization5[] = {
#include "Tarn/customization5.inc"
};
constexpr std::uint8_t tarnCustomization6[] = {
#include "Tarn/customization6.inc"
};

constexpr std::uint8_t valeCode[] = {
#include "Vale/1.03/code.inc"
};
constexpr std::uint8_t valeBoot[] = {
#include "Vale/1.03/boot.inc"
};
constexpr std::uint8_t valePreviousCode[] = {
#include "Vale/1.02/code.inc"
};
constexpr std::uint8_t valePreviousBoot[] = {
#include "Vale/1.02/boot.inc"
};
constexpr std::uint8_t valeCustomization0[] = {
#include "Vale/customization0.inc"
};
constexpr std::uint8_t valeCustomization1[] = {
#include "Vale/customization1.inc"
};

constexpr const std::uint8_t* tarnCustomizationPages[] = {
    Sized<tarnCustomizationBytes>(tarnCustomization0).data(),
    Sized<tarnCustomizationBytes>(tarnCustomization1).data(),
    Sized<tarnCustomizationBytes>(tarnCustomization2).data(),
    Sized<tarnCustomizationBytes>(tarnCustomization3).data(),
    Sized<tarnCustomizationBytes>(tarnCustomization4).data(),
    Sized<tarnCustomizationBytes>(tarnCustomization5).data(),
    Sized<tarnCustomizationBytes>(tarnCustomization6).data(),
};
constexpr std::uint32_t tarnCustomizationCount = std::size(tarnCustomizationPages);

constexpr const std::uint8_t* valeCustomizationPages[] = {
    Sized<valeCustomizationBytes>(valeCustomization0).data(),
    Sized<valeCustomizationBytes>(valeCustomization1).data(),
};
constexpr std::uint32_t valeCustomizationCount = std::size(valeCustomizationPages);

} // namespace

FirmwareImages TarnImages() {
    return {Sized<tarnCodeBytes>(tarnCode), Sized<tarnBootBytes>(tarnBoot), tarnCustomizationPages,
            &tarnCustomizationCount};
}

FirmwareImages TarnPreviousImages() {
    return {Sized<tarnCodeBytes>(tarnPreviousCode), Sized<tarnBootBytes>(tarnPreviousBoot),
            tarnCustomizationPages, &tarnCustomizationCount};
}

FirmwareImages ValeImages() {
    return {Sized<valeCodeBytes>(valeCode), Sized<valeBootBytes>(valeBoot), valeCustomizationPages,
            &valeCustomizationCount};
}

FirmwareImages ValePreviousImages() {
    return {Sized<valeCodeBytes>(valePreviousCode), Sized<valeBootBytes>(valePreviousBoot),
            valeCustomizationPages, &valeCustomizationCount};
}

} // namespace resources
