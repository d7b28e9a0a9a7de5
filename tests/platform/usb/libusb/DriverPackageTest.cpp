/*
 * Checks the driver package's rule file: comment and blank lines are dropped, exactly one rule
 * must remain, and that rule must contain each required match and action. These are the USB device
 * subsystem, the simulated amplifier's vendor and product ids, the uaccess tag and the
 * interface-class property set to the amplifier interface class's GUID text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "UsbfsAmplifier.h"
#include "resources/driver/AmplifierInterface.h"
#include "resources/driver/DriverPackage.h"

namespace {

// The rules of the package's rule file, without comments and blank lines.
std::vector<std::string> Rules() {
    // If the file fails to open, the EXPECT records a failure and an empty list comes back, so the
    // caller's size assertion stops the test instead of indexing an empty vector.
    std::ifstream file(std::filesystem::path(DRIVER_PACKAGE_FOLDER) / resources::udevRuleFile);
    EXPECT_TRUE(file) << "the driver package has no " << resources::udevRuleFile;
    std::vector<std::string> rules;
    for (std::string line; std::getline(file, line);) {
        // Only a '#' in the first column marks a comment, so an indented comment would count as a
        // rule.
        if (!line.empty() && line.front() != '#') {
            rules.push_back(line);
        }
    }
    return rules;
}

TEST(DriverPackageTest, TheRuleLetsTheUserOpenTheSimulatedAmplifiersAndMarksThemWithTheirInterfaceClass) {
    char ids[64];
    // %04x pads each id to four lowercase hex digits, so an id of 0xab becomes "00ab"; with
    // four-digit ids the text is 47 characters and fits the 64-byte buffer.
    std::snprintf(ids, sizeof ids, R"(ATTR{idVendor}=="%04x", ATTR{idProduct}=="%04x")",
                  sim::Amplifier::vendorId, sim::Amplifier::productId);
    const std::vector<std::string> rules = Rules();

    ASSERT_EQ(rules.size(), 1u);
    const std::string& rule = rules[0];
    // Each part is looked up as a substring, so the rule may list its keys in any order.
    for (const std::string& part : {std::string(R"(SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device")"),
                                    std::string(ids), std::string(R"(TAG+="uaccess")"),
                                    std::string("ENV{") + resources::interfaceClassProperty + "}=\"" +
                                        libusbtest::GuidText(resources::amplifierInterfaceClass) + "\""}) {
        // EXPECT rather than ASSERT, so every missing part is reported in one run.
        EXPECT_NE(rule.find(part), std::string::npos) << part << " is missing from " << rule;
    }
}

} // namespace
