#include <gtest/gtest.h>

#include <optional>

#include "VirtualScreen.h"

// The window view runs Qt's event loop, which waits on the wall clock, and its thread is no platform
// thread that virtual time could wait for: these tests run on real time, with an X server of their own
// (none when the tests are only listed).
int main(int argc, char** argv) {
    // A test that must start Qt afresh does so in a process of its own: a death test's, made anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    std::optional<VirtualScreen> screen;
    if (!GTEST_FLAG_GET(list_tests)) {
        screen.emplace();
    }
    return RUN_ALL_TESTS();
}
