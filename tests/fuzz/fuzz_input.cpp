#include "tests/fuzz/fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace halvorn::fuzz {

namespace {

struct Scratch {
    std::string folder;
    Scratch() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/halvorn-fuzz-XXXXXX";
        if (char* made = ::mkdtemp(pattern.data()))
            folder = std::string(made) + "/";
        else
            std::abort();
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace

const std::string& ScratchFolder() {
    static Scratch scratch;
    return scratch.folder;
}

std::string WriteInputFile(std::span<const std::uint8_t> data, std::string_view suffix) {
    const std::string path = ScratchFolder() + "input" + std::string(suffix);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out)
        std::abort();
    return path;
}

}  // namespace halvorn::fuzz
