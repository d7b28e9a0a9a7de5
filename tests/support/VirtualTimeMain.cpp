#include <gtest/gtest.h>

#include "platform/base/PlatformClock.h"

int main(int argc, char** argv) {
    platform::UseVirtualTime();
    // Threads run in every test, so death tests must re-execute the program rather than fork it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
