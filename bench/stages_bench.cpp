// Throughput of each engraving stage and of the in-memory pipeline on a 24-megapixel picture.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_image.h"
#include "engine/edges.h"
#include "engine/memory_pipeline.h"
#include "engine/memory_reuse.h"
#include "engine/pipeline_input.h"
#include "engine/screen.h"
#include "engine/threshold.h"

namespace halvorn::bench {
namespace {

const std::vector<std::uint8_t>& Picture() {
    static const std::vector<std::uint8_t> picture = BenchPicture();
    return picture;
}

const BitmapRecord& GrayInput() {
    static const BitmapRecord record =
        *MakeGrayRecord(ResolutionSource{kBenchWidth, kBenchHeight, 300}, Picture());
    return record;
}

const std::string& PatternPath() {
    static const std::string path = std::string(HALVORN_STAGE_DIR) + "/MATERIAL/FR1000.BMP";
    return path;
}

void CountPixels(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBenchMegapixels, benchmark::Counter::kIsRate);
}

void BM_EnhanceEdges(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const BitmapRecord& in = GrayInput();
    for (auto _ : state) {
        BitmapRecord out;
        if (!EnhanceEdges(in, out, {n, 2.0f}))
            state.SkipWithError("EnhanceEdges failed");
        benchmark::DoNotOptimize(out.pixels.data());
    }
    CountPixels(state);
}
BENCHMARK(BM_EnhanceEdges)->Arg(3)->Arg(31)->Arg(127)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Screen(benchmark::State& state) {
    const float gain = state.range(0) ? 0.6f : 0.0f;
    const BitmapRecord& in = GrayInput();
    for (auto _ : state) {
        BitmapRecord out;
        if (!Screen(in, out, {{1.0f + 5.0f * 0.3f, 1.0f - 0.2f * 0.3f}, gain}, PatternPath()))
            state.SkipWithError("Screen failed");
        benchmark::DoNotOptimize(out.pixels.data());
    }
    CountPixels(state);
}
BENCHMARK(BM_Screen)
    ->ArgName("noise")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Threshold(benchmark::State& state) {
    const BitmapRecord& in = GrayInput();
    for (auto _ : state) {
        BitmapRecord out;
        if (!Threshold(in, {.level = 128}, out))
            state.SkipWithError("Threshold failed");
        benchmark::DoNotOptimize(out.pixels.data());
    }
    CountPixels(state);
}
BENCHMARK(BM_Threshold)->Unit(benchmark::kMillisecond)->UseRealTime();

const BitmapRecord& Screened() {
    static const BitmapRecord record = [] {
        BitmapRecord out;
        Screen(GrayInput(), out, {{1.0f, 1.0f}, 0.0f}, "");
        return out;
    }();
    return record;
}

void BM_Mix(benchmark::State& state) {
    const BitmapRecord& in = GrayInput();
    BitmapRecord screened;
    BitmapRecord::CopyLayout(screened, Screened());
    for (auto _ : state) {
        state.PauseTiming();
        screened.pixels = Screened().pixels;
        state.ResumeTiming();
        if (!Mix(in, screened, {.mixWeight = 42}))
            state.SkipWithError("Mix failed");
        benchmark::DoNotOptimize(screened.pixels.data());
    }
    CountPixels(state);
}
BENCHMARK(BM_Mix)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MixThreshold(benchmark::State& state) {
    const BitmapRecord& in = GrayInput();
    for (auto _ : state) {
        BitmapRecord out;
        if (!MixThreshold(in, Screened(), {.level = 128, .mixWeight = 42}, out))
            state.SkipWithError("MixThreshold failed");
        benchmark::DoNotOptimize(out.pixels.data());
    }
    CountPixels(state);
}
BENCHMARK(BM_MixThreshold)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Edges (n = 27), the screen with noise and the threshold of the mix; no simulation.
void BM_MemoryPipeline(benchmark::State& state) {
    PipelineSettings settings;
    settings.appFolder = std::string(HALVORN_STAGE_DIR) + "/";
    settings.params = bench::AllEngravingStages();
    const ResolutionSource source{kBenchWidth, kBenchHeight, 300};
    for (auto _ : state) {
        MemoryPipelineOutput output;
        RunMemoryPipeline(settings, source, Picture(), output, {});
        if (output.engraved.empty())
            state.SkipWithError("no engraved image");
        benchmark::DoNotOptimize(output.engraved.data());
    }
    CountPixels(state);
}
BENCHMARK(BM_MemoryPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace halvorn::bench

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
