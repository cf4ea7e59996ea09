// Speed of the engraving simulation on a 24-megapixel (6000 × 4000) image.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_image.h"
#include "engine/bitmap_record.h"
#include "engine/memory_pipeline.h"
#include "engine/memory_reuse.h"
#include "engine/simulation.h"
#include "engine/threshold.h"

namespace halvorn {
namespace {

constexpr int kWidth = bench::kBenchWidth;
constexpr int kHeight = bench::kBenchHeight;

std::vector<std::uint8_t> GrayImage() {
    return bench::BenchPicture();
}

BitmapRecord GrayRecord(const std::vector<std::uint8_t>& gray) {
    BitmapRecord r;
    r.Init(kWidth, kHeight, 8, 300, 300);
    r.AllocatePixels();
    for (int y = 0; y < kHeight; ++y) {
        std::copy_n(gray.begin() + static_cast<std::ptrdiff_t>(y) * kWidth, kWidth,
                    r.Row(kHeight - 1 - y));
    }
    return r;
}

/// A material picture in the system's temporary folder, written once.
const std::string& PicturePath() {
    static const std::string path = [] {
        const auto p = std::filesystem::temp_directory_path() / "halvorn-bench-surface.bmp";
        BitmapRecord picture;
        picture.Init(512, 512, 8, 250, 250);
        picture.AllocatePixels();
        for (int i = 0; i < 256; ++i) {
            picture.palette[static_cast<std::size_t>(i)] = PaletteEntry{
                static_cast<std::uint8_t>(i / 2 + 40), static_cast<std::uint8_t>(i / 2 + 70),
                static_cast<std::uint8_t>(i / 2 + 100), 0};
        }
        for (int r = 0; r < 512; ++r) {
            for (int x = 0; x < 512; ++x)
                picture.Row(r)[x] = static_cast<std::uint8_t>((x * 5 + (r * x) / 64) & 255);
        }
        picture.SaveFile(p.string());
        return p.string();
    }();
    return path;
}

/// A visible dot: reach 2 with the default 0.004-inch spot, reach 1 with a 0.002-inch spot.
ProcessParameters Params(bool fiveByFive) {
    return bench::VisibleDots(fiveByFive ? 0.004f : 0.002f);
}

void Simulation(benchmark::State& state, bool fiveByFive, bool grayLevels) {
    const std::vector<std::uint8_t> gray = GrayImage();
    BitmapRecord grayRecord = GrayRecord(gray);
    BitmapRecord engraved;
    if (grayLevels)
        engraved = std::move(grayRecord);
    else
        Threshold(grayRecord, {.level = 127}, engraved);
    const ProcessParameters params = Params(fiveByFive);
    SurfaceSources sources;
    sources.materialImagePath = PicturePath();
    const DotModel model = ComputeDotModel(params, {});
    if (model.reach != (fiveByFive ? 2 : 1))
        state.SkipWithError("unexpected dot reach");
    for (auto _ : state) {
        BitmapRecord out;
        benchmark::DoNotOptimize(Simulate(engraved, params, sources, out));
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_Simulation3x3(benchmark::State& state) {
    Simulation(state, false, false);
}
void BM_Simulation5x5(benchmark::State& state) {
    Simulation(state, true, false);
}
void BM_Simulation5x5GrayLevels(benchmark::State& state) {
    Simulation(state, true, true);
}

void BM_MemoryPipelineWithSimulation(benchmark::State& state) {
    const std::vector<std::uint8_t> gray = GrayImage();
    PipelineSettings settings;
    settings.params = Params(true);
    const std::filesystem::path picture = PicturePath();
    settings.appFolder = picture.parent_path().string() + "/";
    settings.materialFolder = "";
    settings.materialPicture = picture.filename().string();
    for (auto _ : state) {
        MemoryPipelineOutput output;
        RunMemoryPipeline(settings, ResolutionSource{kWidth, kHeight, 300}, gray, output, {});
        benchmark::DoNotOptimize(output.simulated.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

/// The whole preview after a gesture: edges n = 127, the screen with noise, mix and threshold,
/// the 5 × 5 simulation.
void BM_WholePreview(benchmark::State& state) {
    const std::vector<std::uint8_t> gray = GrayImage();
    PipelineSettings settings;
    settings.params = Params(true);
    settings.params.edgesEnabled = 1;
    settings.params.edgeExtent = 100;
    settings.params.edgeStrength = 30;
    settings.params.screenEnabled = 1;
    settings.params.noiseGain = 40;
    settings.params.edDensity = 20;
    settings.params.screenWeight = 80;
    // The noise pattern beside the program; the material picture taken as a prepared copy in
    // the system's temporary folder.
    const std::filesystem::path picture = PicturePath();
    settings.appFolder = std::string(HALVORN_STAGE_DIR) + "/";
    settings.dataFolder = picture.parent_path().string() + "/";
    settings.tempFolder = "";
    settings.adjustedPicture = picture.filename().string();
    // As in a session, which keeps its previews from one gesture to the next.
    MemoryPipelineOutput output;
    for (auto _ : state) {
        RunMemoryPipeline(settings, ResolutionSource{kWidth, kHeight, 300}, gray, output, {});
        if (output.simulated.empty())
            state.SkipWithError("no simulated image");
        benchmark::DoNotOptimize(output.simulated.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(BM_WholePreview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Simulation3x3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Simulation5x5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Simulation5x5GrayLevels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoryPipelineWithSimulation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace halvorn

int main(int argc, char** argv) {
    halvorn::KeepLargeBuffersForReuse();
    benchmark::AddCustomContext("engine threads",
                                std::to_string(halvorn::bench::UseBenchThreads()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
