#pragma once
// What the process holds, for the soak's proof that an installation leaves nothing behind: its threads and
// its memory, as Linux and glibc count them, and every block the program's C++ code allocates, counted
// exactly. The platform offers none of these counts, so this file alone asks the system directly.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace soak {

// glibc keeps freed blocks in a per-thread cache that still counts as memory in use, so its count of bytes
// in use would move with whatever each thread freed last. Starts the program anew (same arguments) with
// that cache turned off, unless it already is; returns only when it is.
void RestartWithoutMallocCache(char** argv);

// The threads of the process, the main one included.
std::size_t ThreadCount();
// Waits until the process has that many threads again and returns the last count. The platform's threads
// are detached below it, so one may still be on its way out after its thread object was signalled; this
// only yields to it, and gives up after a bound far above any exit, so a thread that never ends shows.
std::size_t WaitForThreadCount(std::size_t expected);

// The blocks the program's operator new handed out and operator delete has not taken back, with the bytes
// asked for: exact, whatever the allocator does with them.
struct LiveBlocks {
    std::uint64_t blocks;
    std::uint64_t bytes;

    bool operator==(const LiveBlocks&) const = default;
};

// Nothing when the build counts memory its own way: a sanitizer replaces the allocator and finds leaks
// itself.
std::optional<LiveBlocks> CountLiveBlocks();
// glibc's bytes in use (mallinfo2's uordblks): every allocation, C's malloc too, but rounded by the
// allocator (see ProcessUsage.cpp).
std::optional<std::size_t> HeapBytesInUse();

} // namespace soak
