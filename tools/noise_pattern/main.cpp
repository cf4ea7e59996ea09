// Writes the screen's noise pattern: a 256 × 256 8-bit BMP holding a tileable blue-noise
// threshold map (see void_and_cluster.cpp), every value 0..255 used 256 times.
//
// Usage: halvorn_noise_pattern OUTPUT.BMP

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/bitmap_record.h"
#include "engine/noise_pattern.h"
#include "tools/noise_pattern/void_and_cluster.h"

namespace {

// Fixed, so that repeated runs produce the same pattern.
constexpr std::uint32_t kSeed = 1000;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.BMP\n", argv[0]);
        return 2;
    }
    const std::filesystem::path target = argv[1];
    // With 65536 ranks the scaling amounts to rank ÷ 256, rounded down: rank 1000 becomes byte 3.
    const auto bytes = halvorn::tools::RanksToBytes(
        halvorn::tools::VoidAndClusterRanks(halvorn::kNoisePatternSize, kSeed));

    halvorn::BitmapRecord record;
    const int size = halvorn::kNoisePatternSize;
    if (!record.Init(size, size, 8, 96.0f, 96.0f) || !record.AllocatePixels())
        return 1;
    // The bytes are packed without gaps, so row r starts at r × size; going through Row(r) leaves
    // the row layout to the record.
    for (int r = 0; r < size; ++r)
        std::memcpy(record.Row(r), bytes.data() + static_cast<std::size_t>(r) * size, size);

    std::error_code ec;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    // The picture is written beside the target and renamed only once saving has succeeded, so a
    // failed save leaves an existing target untouched.
    const std::filesystem::path partial = target.string() + ".part";
    if (!record.SaveFile(partial.string()))
        return 1;
    std::filesystem::rename(partial, target, ec);
    if (ec) {
        std::fprintf(stderr, "cannot write %s: %s\n", target.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}
