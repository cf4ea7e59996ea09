// Background removal on a 24-megapixel photo with the shipped model: the whole operation (one
// runtime environment and model session per call, as the command makes them), its two
// scalings alone, and the session's command with the rebuild of the gray and the previews.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_image.h"
#include "session/core/background_removal.h"
#include "session/core/session.h"

namespace halvorn::bench {
namespace {

const std::string kStage = HALVORN_STAGE_DIR "/";

BackgroundRemovalFiles ShippedFiles(benchmark::State& state) {
    const BackgroundRemovalFiles files{kStage + kBackgroundModelFileName,
                                       kStage + kRuntimeLibraryFileName};
    if (!std::filesystem::exists(files.model) || !std::filesystem::exists(files.runtime))
        state.SkipWithError("the model or the runtime is missing: run scripts/fetch-model.sh");
    return files;
}

void BM_RemoveBackground(benchmark::State& state) {
    const BackgroundRemovalFiles files = ShippedFiles(state);
    const std::vector<std::uint8_t> photo = PhotoLikeColour();
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        state.PauseTiming();
        pixels = photo;
        state.ResumeTiming();
        const BackgroundRemovalResult result =
            RemoveBackground(pixels, kBenchWidth, kBenchHeight, files);
        if (!result.Removed())
            state.SkipWithError(("failed: " + result.detail).c_str());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["MP"] = kBenchMegapixels;
}
BENCHMARK(BM_RemoveBackground)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_ReduceToModel(benchmark::State& state) {
    const std::vector<std::uint8_t> photo = PhotoLikeColour();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ResampleChannels(photo, kBenchWidth, kBenchHeight, 4, 3, kModelSide, kModelSide));
    }
}
BENCHMARK(BM_ReduceToModel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApplyMask(benchmark::State& state) {
    std::vector<std::uint8_t> mask(kModelPixels);
    for (std::size_t k = 0; k < mask.size(); ++k)
        mask[k] = static_cast<std::uint8_t>((k % kModelSide + k / kModelSide) % 256);
    std::vector<std::uint8_t> pixels = PhotoLikeColour();
    for (auto _ : state) {
        ApplyMask(mask, pixels, kBenchWidth, kBenchHeight);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_ApplyMask)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The session's command: removal, then the gray, the histogram and the previews again.
void BM_SessionCommand(benchmark::State& state) {
    const BackgroundRemovalFiles files = ShippedFiles(state);
    const std::vector<std::uint8_t> photo = PhotoLikeColour();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "halvorn-bench-bg";
    AppSettings settings;
    settings.dataFolder = folder.string() + "/";
    settings.params = AllEngravingStages();
    Session session(settings, kStage);
    for (auto _ : state) {
        state.PauseTiming();
        const PixelView view{photo.data(), kBenchWidth, kBenchHeight, kBenchWidth * 4,
                             PixelLayout::Bgra32};
        if (!session.PasteImage(view))
            state.SkipWithError("the photo could not be taken");
        state.ResumeTiming();
        const SessionResult result = session.RemoveBackground(files.model, files.runtime);
        if (!result)
            state.SkipWithError("the command failed");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SessionCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace halvorn::bench

BENCHMARK_MAIN();
