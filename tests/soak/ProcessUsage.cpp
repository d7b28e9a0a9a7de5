#include "ProcessUsage.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <thread>

namespace soak {
namespace {

constexpr char tunables[] = "GLIBC_TUNABLES";
constexpr char noCache[] = "glibc.malloc.tcache_count=0";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SOAK_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SOAK_SANITIZED_ALLOCATOR 1
#endif
#endif

#ifdef SOAK_SANITIZED_ALLOCATOR
constexpr bool sanitizedAllocator = true;
#else
constexpr bool sanitizedAllocator = false;
#endif

std::atomic<std::uint64_t> liveBlocks = 0;
std::atomic<std::uint64_t> liveBytes = 0;

} // namespace

void RestartWithoutMallocCache(char** argv) {
    const char* const current = std::getenv(tunables);
    if (sanitizedAllocator || (current != nullptr && std::strstr(current, noCache) != nullptr)) {
        return;
    }
    std::string value = noCache;
    if (current != nullptr && *current != '\0') {
        value = std::string(current) + ":" + noCache;
    }
    setenv(tunables, value.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("soak: cannot restart itself without glibc's thread cache");
    std::exit(2);
}

std::size_t ThreadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Threads:")) {
            return std::stoul(line.substr(8));
        }
    }
    return 0;
}

std::size_t WaitForThreadCount(std::size_t expected) {
    // Wall time bounds only the giving up: an ending thread takes microseconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::size_t count = ThreadCount();
    while (count != expected && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
        count = ThreadCount();
    }
    return count;
}

std::optional<LiveBlocks> CountLiveBlocks() {
    if (sanitizedAllocator) {
        return std::nullopt;
    }
    return LiveBlocks{liveBlocks.load(), liveBytes.load()};
}

// uordblks is the heap's size less its free chunks, so it counts a block as the chunk that holds it: when
// the free chunk a request is cut from would leave less than the smallest chunk (32 bytes), the block gets
// all of it. The same live blocks can thus count 16 bytes more or less, as the heap's free chunks lie; the
// soak reports its range and checks the exact count above.
std::optional<std::size_t> HeapBytesInUse() {
    if (sanitizedAllocator) {
        return std::nullopt;
    }
    return mallinfo2().uordblks;
}

} // namespace soak

#ifndef SOAK_SANITIZED_ALLOCATOR

// The program's own operator new and delete: each block carries the size asked for in front of it, so the
// count of live bytes is exact. The other forms (arrays, nothrow, sized delete) forward to these in the
// standard library.
namespace {

constexpr std::size_t header = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

} // namespace

void* operator new(std::size_t size) {
    void* const block = std::malloc(size + header);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *static_cast<std::size_t*>(block) = size;
    soak::liveBlocks.fetch_add(1, std::memory_order_relaxed);
    soak::liveBytes.fetch_add(size, std::memory_order_relaxed);
    return static_cast<char*>(block) + header;
}

void operator delete(void* pointer) noexcept {
    if (pointer == nullptr) {
        return;
    }
    void* const block = static_cast<char*>(pointer) - header;
    soak::liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    soak::liveBytes.fetch_sub(*static_cast<std::size_t*>(block), std::memory_order_relaxed);
    std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept {
    operator delete(pointer);
}

#endif
