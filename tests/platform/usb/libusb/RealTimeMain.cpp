#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
// umockdev and GLib are built without ThreadSanitizer, which cannot see how they hand data between the
// testbed's worker thread and the test's threads: what it reports from inside them is theirs to answer.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libumockdev.so\n"
           "race:libglib-2.0.so\n"
           "race:libgobject-2.0.so\n";
}
#endif

// libusb waits on the wall clock and reports on a thread of its own that no virtual clock could wait for:
// these tests stay on real time, which also makes this main, not test_support's virtual-time one, the
// program's (a static library's main is linked only where none is defined).
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
