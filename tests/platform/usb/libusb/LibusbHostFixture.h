#pragma once
// A umockdev testbed in which tests plug amplifiers (UsbfsAmplifier.h), and the libusb host over it, made
// the process's host: the installer's USB calls reach the amplifiers through the real libusb.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "UsbfsAmplifier.h"
#include "platform/usb/libusb/LibusbHost.h"

namespace libusbtest {

class LibusbHostFixture : public testing::Test {
protected:
    LibusbHostFixture();
    ~LibusbHostFixture() override;

    // Plugs in the first amplifier of an AMP_SIM description (faults and all), at the next address,
    // marked by the driver package's rule unless told otherwise.
    UsbfsAmplifier& Plug(std::string_view description, bool marked = true);
    // Starts the libusb host on the amplifiers plugged in so far, with the driver package's rule installed
    // or not, and makes it the process's host.
    void StartHost(bool ruleInstalled = true);

    struct Unref {
        void operator()(UMockdevTestbed* testbed) const;
    };
    const std::unique_ptr<UMockdevTestbed, Unref> testbed;
    std::vector<std::unique_ptr<UsbfsAmplifier>> amplifiers;
    const std::filesystem::path folder;
    // Released first: every device it opened is closed before the amplifiers leave the testbed.
    std::shared_ptr<platform::usb::LibusbHost> host;
};

} // namespace libusbtest
