// The main of a fuzz target's replay: the target's own source with this main runs every input kept in the
// target's corpus folder, as libFuzzer would run it, so that every input that ever found a fault stays a
// test without Clang. It takes folders and single input files. A fault aborts the program after the
// input's name; an empty or missing folder fails too, so that a misspelt folder cannot pass for a clean
// replay.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER-OR-INPUT...\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int argument = 1; argument < argc; ++argument) {
        const std::filesystem::path path = argv[argument];
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) {
            inputs.push_back(path);
            continue;
        }
        std::vector<std::filesystem::path> held;
        for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
            if (entry.is_regular_file()) {
                held.push_back(entry.path());
            }
        }
        if (error || held.empty()) {
            std::fprintf(stderr, "%s holds no inputs to replay\n", path.string().c_str());
            return 1;
        }
        // The same order on every machine, so that a failure is met the same way everywhere.
        std::sort(held.begin(), held.end());
        inputs.insert(inputs.end(), held.begin(), held.end());
    }

    LLVMFuzzerInitialize(&argc, &argv);
    for (const std::filesystem::path& input : inputs) {
        std::fprintf(stderr, "replaying %s\n", input.string().c_str());
        std::ifstream file(input, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (file.bad()) {
            std::fprintf(stderr, "%s cannot be read\n", input.string().c_str());
            return 1;
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
