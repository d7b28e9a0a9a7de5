#include <gtest/gtest.h>

// The console display's thread is no platform thread, which virtual time could not wait for, and it waits
// on the wall clock (a script step settles within a second): these tests stay on real time.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
