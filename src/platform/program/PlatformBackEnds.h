#pragma once
// The platform's choice of back-ends for the program, made at its start from the machine and the
// environment: the USB host (the simulated amplifiers that AMP_SIM describes, else the real ones through
// libusb), the machine's own system services, and the display (ChosenDisplay.h). The installer's own code
// reads no environment.

#include "platform/display/ChosenDisplay.h"

namespace platform {

// Installs the back-ends for as long as the object lives, on the main thread before any window exists;
// destroying it, after the program's last window, detaches the display and puts the empty back-ends back.
class PlatformBackEnds {
public:
    PlatformBackEnds() = default;
    PlatformBackEnds(const PlatformBackEnds&) = delete;
    PlatformBackEnds& operator=(const PlatformBackEnds&) = delete;

private:
    // The USB host and the system services, installed before the display so that the first window already
    // finds its amplifiers and its machine, and removed after it.
    struct Services {
        Services();
        ~Services();
    };

    Services services;
    display::ChosenDisplay display;
};

} // namespace platform
