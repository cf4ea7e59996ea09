// Throughput and peak memory of the file-backed pipeline on a 24-megapixel picture. A program
// of its own, so that the peak resident memory it reports belongs to this pipeline alone.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_image.h"
#include "engine/file_pipeline.h"
#include "engine/memory_pipeline.h"
#include "engine/memory_reuse.h"

namespace halvorn::bench {
namespace {

/// A "VmHWM:"-style line of /proc/self/status in MiB, or −1.
double StatusMiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    }
    return -1.0;
}

/// Resets the peak resident size to the current one (Linux 4.0 and later).
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear);
}

/// Arguments: width and height of the picture (the photo-like picture at that size).
void BM_FilePipeline(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::vector<std::uint8_t> picture = PhotoLikeGray(width, height);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("halvorn-bench-" + std::to_string(::getpid()));
    PipelineSettings settings;
    settings.appFolder = std::string(HALVORN_STAGE_DIR) + "/";
    settings.dataFolder = folder.string() + "/";
    settings.tempName = "{BENCH}.tmp";
    std::filesystem::create_directories(settings.TempFolderPath());
    settings.params = bench::AllEngravingStages();
    settings.params.polarity = 1;
    const ResolutionSource source{width, height, 300};

    const double before = StatusMiB("VmRSS:");
    const bool reset = ResetPeak();
    for (auto _ : state) {
        const FilePipelineResult result = RunFilePipeline(settings, source, picture, {});
        if (result.outcome != FilePipelineOutcome::Engraved)
            state.SkipWithError("file pipeline failed");
    }
    state.counters["MP/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * width * height / 1e6,
                           benchmark::Counter::kIsRate);
    state.counters["rss_before_MiB"] = before;
    // The peak since the reset: the input picture plus what the run added.
    state.counters["peak_rss_MiB"] = reset ? StatusMiB("VmHWM:") : -1.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxrss_process_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_FilePipeline)
    ->Args({kBenchWidth, kBenchHeight})
    ->Args({12000, 8400})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// The same stages in memory, for the file-backed run's time to be compared with.
void BM_MemoryPipelineSameStages(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::vector<std::uint8_t> picture = PhotoLikeGray(width, height);
    PipelineSettings settings;
    settings.appFolder = std::string(HALVORN_STAGE_DIR) + "/";
    settings.params = bench::AllEngravingStages();
    settings.params.polarity = 1;
    for (auto _ : state) {
        MemoryPipelineOutput output;
        RunMemoryPipeline(settings, ResolutionSource{width, height, 300}, picture, output, {});
        benchmark::DoNotOptimize(output.engraved.data());
    }
}
BENCHMARK(BM_MemoryPipelineSameStages)
    ->Args({kBenchWidth, kBenchHeight})
    ->Args({12000, 8400})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace halvorn::bench

int main(int argc, char** argv) {
    halvorn::KeepLargeBuffersForReuse();
    benchmark::AddCustomContext("engine threads",
                                std::to_string(halvorn::bench::UseBenchThreads()));
    benchmark::AddCustomContext("engine threads",
                                std::to_string(halvorn::bench::UseBenchThreads()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
