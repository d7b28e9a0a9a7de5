#pragma once

#include <cstdint>
#include <span>

namespace resources {

// The firmware the installer carries for one model in one version. The installer copies these bytes into
// flash as they are; only the simulated amplifier looks inside them (README.md beside the images).
// All of it is constant data, complete before any dynamic initialisation and kept to process exit, so the
// static model records may take the pointers while they are being built.
struct FirmwareImages {
    std::span<const std::uint8_t> code;
    std::span<const std::uint8_t> boot;
    // One page image per customization, in customization order, each as long as the model's customization
    // page. The same table for every version of a model.
    const std::uint8_t* const* customizationPages;
    // The number of entries of customizationPages, stored with the images.
    const std::uint32_t* customizationCount;
};

// Tarn 2.02: the firmware the installer installs.
FirmwareImages TarnImages();
// Tarn 2.01: older firmware for a simulated amplifier to start from.
FirmwareImages TarnPreviousImages();
// Vale 1.03: the firmware the installer installs.
FirmwareImages ValeImages();
// Vale 1.02: older firmware for a simulated amplifier to start from.
FirmwareImages ValePreviousImages();

} // namespace resources
