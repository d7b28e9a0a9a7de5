// The soak: whole installations through the installer's main dialog, one after another in one process,
// each on an amplifier, with a person and a disturbance drawn from the seed, each checked for what it left
// in the amplifier's flash, for the next installation recovering it, and for anything the process kept:
// threads, windows, memory. It stops at the first check that fails and tells how to replay that case.
//
//   installer_soak [--verbose] [N] [SEED]      installations 1 to N (100) of SEED (one from the clock)
//   installer_soak [--verbose] --only K SEED   installation K of SEED alone

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "Installation.h"
#include "ProcessUsage.h"
#include "platform/base/PlatformClock.h"

namespace {

using namespace soak;

struct Arguments {
    std::uint64_t count = 100;
    std::uint64_t seed = 0;
    std::optional<std::uint64_t> only;
    bool verbose = false;
};

std::optional<std::uint64_t> Number(std::string_view text) {
    std::uint64_t value = 0;
    if (text.empty() || text.size() > 19) {
        return std::nullopt;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::optional<Arguments> Parse(int argc, char** argv) {
    Arguments arguments;
    std::vector<std::uint64_t> numbers;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--verbose") {
            arguments.verbose = true;
        } else if (argument == "--only" && index + 1 < argc && Number(argv[index + 1])) {
            arguments.only = Number(argv[++index]);
        } else if (const std::optional<std::uint64_t> number = Number(argument)) {
            numbers.push_back(*number);
        } else {
            return std::nullopt;
        }
    }
    // With --only the one number left is the seed, which must be given: a case is replayed from its seed.
    if (arguments.only) {
        if (numbers.size() != 1 || *arguments.only == 0) {
            return std::nullopt;
        }
        arguments.seed = numbers[0];
        return arguments;
    }
    if (numbers.size() > 2) {
        return std::nullopt;
    }
    if (!numbers.empty()) {
        arguments.count = numbers[0];
    }
    if (numbers.size() == 2) {
        arguments.seed = numbers[1];
    } else {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        arguments.seed =
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) %
            1000000000000u;
    }
    return arguments;
}

// Installations built by hand, run before the counted ones: between them they show every window a drawn
// installation can (the not-found dialog and the box of a failed Retry, the chooser answered and
// cancelled, success and failure), so that whatever the process makes once and keeps (a message map, a
// window class, a registered message) exists before the memory in use is taken as the level to come back
// to. An array, not a vector: the soak's own blocks would count too.
std::array<Choices, 4> WarmUp() {
    Choices swapped{};
    swapped.amplifier = {Model::Tarn, Firmware::Older, 3};
    swapped.person = {true, 5, 1, false, {1, 2000}};
    swapped.disturbance.kind = Disturbance::Swap;
    swapped.disturbance.faults.unplugAfterCommands = 1;
    swapped.disturbance.afterUnplugMilliseconds = 100;
    swapped.disturbance.other = {Model::Vale, Firmware::Installed, 1};

    Choices unplugged{};
    unplugged.amplifier = {Model::Vale, Firmware::Blank, 0};
    unplugged.person = {false, 1, 0, false, {1, 0}};
    unplugged.disturbance.kind = Disturbance::UnplugAfterCommands;
    unplugged.disturbance.faults.unplugAfterCommands = 2;

    Choices cut{};
    cut.amplifier = {Model::Tarn, Firmware::Older, 0};
    cut.person = {false, 0, 0, false, {0, 0}};
    cut.disturbance.kind = Disturbance::PowerCut;
    cut.disturbance.faults.powerCut = sim::PowerCut{3, 100};

    Choices cancelled{};
    cancelled.amplifier = {Model::Vale, Firmware::Older, 1};
    cancelled.person = {true, 0, 0, true, {0, 0}};
    return {swapped, unplugged, cut, cancelled};
}

std::string Describe(const LiveBlocks& blocks) {
    return std::to_string(blocks.blocks) + " blocks of " + std::to_string(blocks.bytes) + " bytes";
}

bool Above(const LiveBlocks& blocks, const LiveBlocks& level) {
    return blocks.blocks > level.blocks || blocks.bytes > level.bytes;
}

LiveBlocks Highest(const LiveBlocks& one, const LiveBlocks& other) {
    return {std::max(one.blocks, other.blocks), std::max(one.bytes, other.bytes)};
}

void PrintCase(const Choices& choices) {
    if (choices.number == 0) {
        std::printf("a warm-up installation\n%s\n", Describe(choices).c_str());
    } else {
        std::printf("installation %llu of seed %llu\n%s\n", static_cast<unsigned long long>(choices.number),
                    static_cast<unsigned long long>(choices.seed), Describe(choices).c_str());
    }
}

int Fail(const Arguments& arguments, const Choices& choices, const std::vector<std::string>& problems,
         const std::string& evidence) {
    std::printf("\nFAILED: ");
    PrintCase(choices);
    for (const std::string& problem : problems) {
        std::printf("  - %s\n", problem.c_str());
    }
    if (!evidence.empty()) {
        std::printf("\n%s\n", evidence.c_str());
    }
    if (choices.number == 0) {
        std::printf("\nThis is a warm-up installation, the same in every run: ./x soak 0 %llu replays it.\n",
                    static_cast<unsigned long long>(arguments.seed));
    } else {
        std::printf(
            "\nReplay this installation alone: ./x soak --only %llu %llu\n"
            "Replay the run up to it:        ./x soak %llu %llu\n",
            static_cast<unsigned long long>(choices.number), static_cast<unsigned long long>(arguments.seed),
            static_cast<unsigned long long>(choices.number), static_cast<unsigned long long>(arguments.seed));
    }
    return 1;
}

void PrintTally(const Tally& tally) {
    std::printf("\n%-22s %8s %9s %9s %9s\n", "disturbance", "count", "succeeded", "recovered", "unstruck");
    for (std::size_t kind = 0; kind < Tally::kinds; ++kind) {
        std::printf("%-22s %8llu %9llu %9llu %9llu\n",
                    std::string(Name(static_cast<Disturbance>(kind))).c_str(),
                    static_cast<unsigned long long>(tally.installations[kind]),
                    static_cast<unsigned long long>(tally.succeeded[kind]),
                    static_cast<unsigned long long>(tally.recovered[kind]),
                    static_cast<unsigned long long>(tally.unstruck[kind]));
    }
    std::printf("\nfailed sessions by reason:\n");
    for (std::size_t reason = 0; reason < Tally::reasons; ++reason) {
        std::string text;
        for (const wchar_t* c = Tally::reasonTexts[reason]; *c != 0; ++c) {
            text += static_cast<char>(*c);
        }
        std::printf("%8llu  %s\n", static_cast<unsigned long long>(tally.failures[reason]), text.c_str());
    }
    std::printf("\nsessions: %llu, not-found dialogs: %llu, choosers: %llu\n",
                static_cast<unsigned long long>(tally.sessions),
                static_cast<unsigned long long>(tally.notFoundDialogs),
                static_cast<unsigned long long>(tally.choosers));
}

} // namespace

int main(int argc, char** argv) {
    RestartWithoutMallocCache(argv);
    platform::UseVirtualTime();
    const std::optional<Arguments> parsed = Parse(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "usage: installer_soak [--verbose] [N] [SEED]\n"
                             "       installer_soak [--verbose] --only K SEED\n");
        return 2;
    }
    const Arguments& arguments = *parsed;
    std::printf("soak: seed %llu\n", static_cast<unsigned long long>(arguments.seed));
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();

    Tally tally;
    // A sanitizer starts a thread of its own along with the program's first: that one is made here, before
    // the threads are counted.
    std::thread([] {}).join();
    const std::size_t threads = ThreadCount();
    // The heap's bytes in use as glibc counts them, against the warm-up's: the lowest and highest seen.
    const std::optional<std::size_t> heapBefore = HeapBytesInUse();
    std::optional<std::size_t> heap;
    std::int64_t heapLow = 0;
    std::int64_t heapHigh = 0;
    // Every installation must leave the process as the warm-up left it: no thread, no window (the session
    // checks those), no block of memory. A thread still there is one too many; memory is measured below.
    const auto threadsLeft = [&]() -> std::vector<std::string> {
        if (const std::size_t now = WaitForThreadCount(threads); now != threads) {
            return {"the process has " + std::to_string(now) + " threads after it, " +
                    std::to_string(threads) + " before"};
        }
        return {};
    };
    const auto measure = [&](std::optional<LiveBlocks>& level) {
        const std::optional<LiveBlocks> live = CountLiveBlocks();
        const std::optional<std::size_t> inUse = HeapBytesInUse();
        if (heap && inUse) {
            const std::int64_t difference =
                static_cast<std::int64_t>(*inUse) - static_cast<std::int64_t>(*heap);
            heapLow = std::min(heapLow, difference);
            heapHigh = std::max(heapHigh, difference);
        }
        if (arguments.verbose && live) {
            std::printf("  blocks %llu of %llu bytes, heap in use %zu bytes\n",
                        static_cast<unsigned long long>(live->blocks),
                        static_cast<unsigned long long>(live->bytes), inUse.value_or(0));
        }
        if (live && !level) {
            level = live;
        }
        return live;
    };

    std::optional<LiveBlocks> level;
    const std::array<Choices, 4> warmUp = WarmUp();
    for (const Choices& choices : warmUp) {
        {
            const InstallationResult result = RunInstallation(choices, tally);
            if (!result.problems.empty()) {
                return Fail(arguments, choices, result.problems, result.evidence);
            }
            if (arguments.verbose) {
                PrintCase(result.choices);
                std::printf("outcome: %s\n", result.outcome.c_str());
            }
        }
        if (const std::vector<std::string> problems = threadsLeft(); !problems.empty()) {
            return Fail(arguments, choices, problems, "");
        }
        if (const std::optional<LiveBlocks> live = measure(level)) {
            level = Highest(*level, *live);
        }
    }
    const std::optional<LiveBlocks> warmLevel = level;
    heap = HeapBytesInUse();
    if (!level) {
        std::printf("soak: this build replaces the allocator (a sanitizer), which finds leaks itself\n");
    }
    tally = Tally{};
    // Blocks the platform keeps for the whole process (a kernel object's list of waiters, a queue's buffer)
    // grow the first time threads happen to meet on them, which thread timing decides. So an installation
    // that ends above the level is run again at once: memory it leaves behind would rise once more, while a
    // capacity reached once does not. Such a rise becomes the new level; only a few may happen in a run.
    constexpr std::size_t maxRises = 8;
    std::array<std::pair<std::uint64_t, LiveBlocks>, maxRises> rises{};
    std::size_t riseCount = 0;

    const std::uint64_t first = arguments.only.value_or(1);
    const std::uint64_t last = arguments.only.value_or(arguments.count);
    for (std::uint64_t number = first; number <= last; ++number) {
        Choices choices{};
        {
            const InstallationResult result = RunInstallation(arguments.seed, number, tally);
            if (!result.problems.empty()) {
                return Fail(arguments, result.choices, result.problems, result.evidence);
            }
            if (arguments.verbose) {
                PrintCase(result.choices);
                std::printf("outcome: %s\n", result.outcome.c_str());
            }
            choices = result.choices;
        }
        if (const std::vector<std::string> problems = threadsLeft(); !problems.empty()) {
            return Fail(arguments, choices, problems, "");
        }
        const std::optional<LiveBlocks> live = measure(level);
        if (live && Above(*live, *level)) {
            {
                Tally again;
                const InstallationResult result = RunInstallation(arguments.seed, number, again);
                if (!result.problems.empty()) {
                    return Fail(arguments, result.choices, result.problems, result.evidence);
                }
            }
            if (const std::vector<std::string> problems = threadsLeft(); !problems.empty()) {
                return Fail(arguments, choices, problems, "");
            }
            const std::optional<LiveBlocks> replayed = measure(level);
            if (Above(*replayed, *live) || riseCount == maxRises) {
                return Fail(arguments, choices,
                            {"it leaves memory behind: " + Describe(*level) + " were allocated before it, " +
                             Describe(*live) + " after it, " + Describe(*replayed) + " after it ran again" +
                             (riseCount == maxRises ? " (and " + std::to_string(maxRises) +
                                                          " installations before it raised the level already)"
                                                    : "")},
                            "");
            }
            rises[riseCount++] = {number, Highest(*live, *replayed)};
            level = Highest(*level, Highest(*live, *replayed));
        }
        if (number % 100 == 0) {
            std::printf("soak: %llu installations\n", static_cast<unsigned long long>(number));
            std::fflush(stdout);
        }
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PrintTally(tally);
    if (warmLevel) {
        std::printf("\nallocated after the warm-up: %s\n", Describe(*warmLevel).c_str());
        for (std::size_t rise = 0; rise < riseCount; ++rise) {
            std::printf("  raised to %s by installation %llu, not again by its replay\n",
                        Describe(rises[rise].second).c_str(),
                        static_cast<unsigned long long>(rises[rise].first));
        }
    }
    if (heap && heapBefore) {
        std::printf("heap in use (glibc): %zu bytes before the warm-up, %zu after it, then %+lld to %+lld\n",
                    *heapBefore, *heap, static_cast<long long>(heapLow), static_cast<long long>(heapHigh));
    }
    std::printf("\nsoak: %llu installations of seed %llu passed every check in %.1f s\n",
                static_cast<unsigned long long>(last - first + 1),
                static_cast<unsigned long long>(arguments.seed), seconds);
    return 0;
}
