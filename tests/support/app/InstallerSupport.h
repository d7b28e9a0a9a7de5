#pragma once
// What the tests that run the whole installer share, whichever display shows it: the machine the program
// starts on, the way out of a test that left windows open, and the firmware an amplifier ends up with.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/usb/sim/SimUsbHost.h"
#include "platform/window/WinUser.h"
#include "support/platform/system/FakeSystem.h"

namespace apptest {

// The program's start on a fake machine, as far as it comes before the application: the program's
// resources, its file (so the application is named "UserInstaller") and the WinUSB driver loaded. Undone
// when the object goes.
class InstallerMachine {
public:
    explicit InstallerMachine(systemtest::FakeSystem& system);
    InstallerMachine(const InstallerMachine&) = delete;
    InstallerMachine& operator=(const InstallerMachine&) = delete;
    ~InstallerMachine();
};

// Answers every window but the main dialog the way that ends it soonest, waits at most `patience` for a
// run to end and closes the installer, through the robot. Gives up after a few rounds and aborts the test
// program: a test must end, even in failure.
void CloseWhateverIsOpen(HWND main, DWORD patience);

// The code, boot data and customization page as the installer writes them.
struct Firmware {
    std::vector<std::uint8_t> code;
    std::vector<std::uint8_t> boot;
    std::vector<std::uint8_t> customizationPage;

    bool operator==(const Firmware&) const = default;
};

// What the amplifier's flash holds there.
Firmware FirmwareIn(platform::usb::SimUsbHost& host, platform::usb::SimUsbHost::DeviceId id,
                    std::string_view model);
// What the installer carries for the model, with the page of that customization.
Firmware InstalledFirmware(std::string_view model, std::size_t customization);

} // namespace apptest
