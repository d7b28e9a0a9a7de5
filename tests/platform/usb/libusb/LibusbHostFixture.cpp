/*
 * Builds each test's surroundings: a umockdev testbed and a scratch folder named by process id and
 * test name. Plug adds amplifiers at increasing addresses, and StartHost writes the rule file or
 * leaves it out before making a LibusbHost the process's host. Amplifiers plugged after StartHost
 * are still found, because the host lists devices anew. The destructor takes things down so that
 * nothing still points at what is removed next.
 */
#include "LibusbHostFixture.h"

#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/usb/sim/SimUsbHost.h"
#include "resources/driver/DriverPackage.h"

// After the platform's types (see UsbfsAmplifier.h).
#include <umockdev.h>

namespace libusbtest {

LibusbHostFixture::LibusbHostFixture()
    : testbed(umockdev_testbed_new()),
      folder(std::filesystem::temp_directory_path() /
             ("libusb-host-" + std::to_string(::getpid()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // The folder must exist before StartHost writes the rule file into it.
    std::filesystem::create_directories(folder);
}

LibusbHostFixture::~LibusbHostFixture() {
    // The process-wide reference goes first, so that the reset below is the last owner and the
    // host closes its devices now.
    platform::usb::SetHost(nullptr);
    host.reset();
    // Amplifiers leave the testbed only after the host has closed them; the folder goes last.
    amplifiers.clear();
    std::filesystem::remove_all(folder);
}

void LibusbHostFixture::Unref::operator()(UMockdevTestbed* testbed) const {
    g_object_unref(testbed);
}

UsbfsAmplifier& LibusbHostFixture::Plug(std::string_view description, bool marked) {
    // Addresses count from 1 in plug order and amplifiers are never removed mid-test, so the third
    // plug gets address 3, which the listed path shows as "1-3".
    const auto address = static_cast<std::uint8_t>(amplifiers.size() + 1);
    amplifiers.push_back(
        std::make_unique<UsbfsAmplifier>(testbed.get(), address,
                                         platform::usb::SimUsbHost::MakeAmplifier(
                                             platform::usb::SimUsbHost::ReadDescription(description).at(0)),
                                         marked));
    return *amplifiers.back();
}

void LibusbHostFixture::StartHost(bool ruleInstalled) {
    const std::filesystem::path rule = folder / resources::udevRuleFile;
    if (ruleInstalled) {
        // Only the file's presence matters to the host; its content is a single comment line.
        std::ofstream(rule) << "# installed\n";
    }
    host = std::make_shared<platform::usb::LibusbHost>(rule);
    platform::usb::SetHost(host);
}

} // namespace libusbtest
