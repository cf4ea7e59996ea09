// Writing the raster G-code of a 24-megapixel engraving against writing its PNG ("Save
// Images..."), both as files that replace their target when complete (synced to the disk);
// and the G-code's parts: the text alone (to a sink that keeps nothing) and the estimate.
// Engravings (the argument): 0 dithered (screen and threshold), 1 threshold alone, 2 the 8-bit
// mix of the screen without threshold (grey power; no 1-bit PNG).

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "bench_image.h"
#include "engine/imaging/imaging.h"
#include "engine/pipeline_input.h"
#include "engine/screen.h"
#include "engine/threshold.h"
#include "gcode/gcode_writer.h"

namespace halvorn::bench {
namespace {

/// The engravings of the bench picture at 300 dpi.
enum Kind : int {
    kDithered = 0,   ///< screen and threshold: a dithered photo, the usual 1-bit engraving
    kThreshold = 1,  ///< threshold alone: large black and white areas
    kGreyMix = 2,    ///< screen without threshold: the 8-bit mix, burned with grey power
};

const BitmapRecord& Engraving(int kind) {
    auto make = [](int k) {
        const BitmapRecord gray =
            *MakeGrayRecord(ResolutionSource{kBenchWidth, kBenchHeight, 300}, BenchPicture());
        BitmapRecord out;
        if (k == kThreshold) {
            Threshold(gray, ThresholdArguments{128, 0}, out);
            return out;
        }
        BitmapRecord screened;
        Screen(gray, screened, ScreenArguments{{1.0f + 5.0f * 0.2f, 1.0f - 0.2f * 0.2f}, 0.4f},
               std::string(HALVORN_STAGE_DIR) + "/MATERIAL/FR1000.BMP");
        if (k == kDithered) {
            MixThreshold(gray, screened, ThresholdArguments{128, MixWeight(100)}, out);
        } else {
            Mix(gray, screened, ThresholdArguments{0, MixWeight(60)});
            out = std::move(screened);
        }
        return out;
    };
    static const BitmapRecord engravings[] = {make(kDithered), make(kThreshold), make(kGreyMix)};
    return engravings[kind];
}

/// The job of an engraving; the engine's threads as HALVORN_BENCH_THREADS says.
GcodeJob JobOf(const BitmapRecord& engraving) {
    UseBenchThreads();
    GcodeJob job;
    job.image.width = engraving.Width();
    job.image.height = engraving.Height();
    job.image.bitsPerPixel = engraving.BitsPerPixel();
    job.image.top = engraving.Row(engraving.Height() - 1);
    job.image.stride = -static_cast<std::ptrdiff_t>(engraving.stride);
    job.dpiX = job.dpiY = 300;
    job.powerPercent = 60;
    job.speedPercent = 80;
    job.maxFeedMmPerMin = 20 * kMmPerMinPerInchPerSecond;
    job.notes = {"Halvorn benchmark"};
    return job;
}

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

void Sizes(benchmark::State& state, const std::string& path) {
    const double bytes = static_cast<double>(std::filesystem::file_size(path));
    state.counters["MB"] = bytes / 1e6;
    state.counters["MB/MP"] = bytes / 1e6 / kBenchMegapixels;
    std::filesystem::remove(path);
}

void BM_WriteEngravedPng(benchmark::State& state) {
    const BitmapRecord& engraving = Engraving(static_cast<int>(state.range(0)));
    // As "Save Images..." has it: the rows top row first, 1 bit per pixel.
    PixelBuffer rows;
    rows.width = engraving.Width();
    rows.height = engraving.Height();
    rows.layout = PixelLayout::Mono1;
    rows.stride = engraving.stride;
    rows.pixels.resize(rows.stride * rows.height);
    for (int y = 0; y < rows.height; ++y)
        std::memcpy(rows.pixels.data() + y * rows.stride, engraving.Row(rows.height - 1 - y),
                    rows.stride);
    SaveOptions options;
    options.dpiX = options.dpiY = 300;
    options.engraved = true;
    const std::string path = TempPath("halvorn-bench-engraved.png");
    for (auto _ : state) {
        if (!SaveImageFile(path, rows.View(), options).Ok())
            state.SkipWithError("save failed");
    }
    Sizes(state, path);
}
BENCHMARK(BM_WriteEngravedPng)
    ->ArgName("engraving")
    ->Arg(kDithered)
    ->Arg(kThreshold)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_WriteGcodeFile(benchmark::State& state) {
    const GcodeJob job = JobOf(Engraving(static_cast<int>(state.range(0))));
    const std::string path = TempPath("halvorn-bench-engraved.gcode");
    for (auto _ : state) {
        if (!WriteGcodeFile(job, path).Ok())
            state.SkipWithError("write failed");
    }
    Sizes(state, path);
}
BENCHMARK(BM_WriteGcodeFile)
    ->ArgName("engraving")
    ->Arg(kDithered)
    ->Arg(kThreshold)
    ->Arg(kGreyMix)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

/// Takes the text and keeps nothing.
class NullSink : public GcodeSink {
  public:
    bool Write(std::string_view bytes) override {
        benchmark::DoNotOptimize(bytes.data());
        return true;
    }
};

void BM_MakeGcodeText(benchmark::State& state) {
    const GcodeJob job = JobOf(Engraving(kDithered));
    NullSink sink;
    for (auto _ : state) {
        if (!WriteGcode(job, sink).Ok())
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_MakeGcodeText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_EstimateGcode(benchmark::State& state) {
    const GcodeJob job = JobOf(Engraving(kDithered));
    for (auto _ : state) {
        const GcodeResult result = EstimateGcode(job);
        benchmark::DoNotOptimize(result.estimate.seconds);
    }
}
BENCHMARK(BM_EstimateGcode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace halvorn::bench

BENCHMARK_MAIN();
