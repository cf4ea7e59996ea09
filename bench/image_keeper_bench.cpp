// The session history's cost for a 24-megapixel photo: keeping a version of the working image
// (deflated in chunks on the engine's threads) when an operation replaces it, and unpacking it
// when a step is undone; with the deflated size beside them.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_image.h"
#include "session/core/image_keeper.h"

namespace halvorn::bench {
namespace {

std::string Stem() {
    return (std::filesystem::temp_directory_path() / "halvorn-bench-undo-").string();
}

void BM_KeepImage(benchmark::State& state) {
    const int threads = UseBenchThreads();
    const std::vector<std::uint8_t> pixels = PhotoLikeColour();
    ImageKeeper keeper(std::size_t{1} << 40, Stem());
    std::size_t stored = 0;
    for (auto _ : state) {
        const auto kept = keeper.Keep(pixels, kBenchWidth, kBenchHeight, 1);
        stored = kept->StoredBytes();
        benchmark::DoNotOptimize(stored);
    }
    state.counters["threads"] = threads;
    state.counters["MB_raw"] = pixels.size() / 1048576.0;
    state.counters["MB_kept"] = stored / 1048576.0;
}
BENCHMARK(BM_KeepImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnpackImage(benchmark::State& state) {
    const int threads = UseBenchThreads();
    const std::vector<std::uint8_t> pixels = PhotoLikeColour();
    ImageKeeper keeper(std::size_t{1} << 40, Stem());
    const auto kept = keeper.Keep(pixels, kBenchWidth, kBenchHeight, 1);
    for (auto _ : state) {
        std::vector<std::uint8_t> back;
        if (!keeper.Unpack(*kept, back))
            state.SkipWithError("the kept image did not come back");
        benchmark::DoNotOptimize(back.data());
    }
    state.counters["threads"] = threads;
}
BENCHMARK(BM_UnpackImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace halvorn::bench

BENCHMARK_MAIN();
