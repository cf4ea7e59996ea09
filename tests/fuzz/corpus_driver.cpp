// Runs a fuzz target over files and folders of inputs without libFuzzer, so every input kept in
// the corpus stays a regression test in every build. Exits non-zero when an input takes longer
// than the time limit; crashes and sanitizer reports end the process as they would under
// libFuzzer.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_input.h"

namespace {

std::vector<std::filesystem::path> Inputs(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg)) {
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
            }
        } else {
            inputs.push_back(arg);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    double limitSeconds = 10.0;
    if (const char* limit = std::getenv("HALVORN_FUZZ_TIME_LIMIT"))
        limitSeconds = std::atof(limit);
    const auto inputs = Inputs(argc, argv);
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }
    int slow = 0;
    for (const auto& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        const auto start = std::chrono::steady_clock::now();
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > limitSeconds) {
            std::fprintf(stderr, "slow input (%.1f s): %s\n", seconds, path.c_str());
            ++slow;
        }
    }
    std::printf("%zu inputs run, %d slow\n", inputs.size(), slow);
    return slow == 0 ? 0 : 1;
}
