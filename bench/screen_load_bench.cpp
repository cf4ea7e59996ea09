// The screen's wavefront on a machine whose cores are taken by other work. A program of its
// own, for it starts busy threads of its own beside the engine's.
//
//   build/bench/halvorn_bench_screen_load
//       BM_ScreenUnderLoad/workers:W/load:L: the screen of the 24-megapixel picture with noise,
//       on W engine workers, while L busy threads (0: none, 1: one per core the program may
//       use) run at normal priority for the whole of each repetition.
//
// The figures to look at are the minimum and the median of the repetitions (noise of a shared
// machine only ever adds time): under load the many-worker screen should take no longer than
// the one-worker screen under the same load. --benchmark_enable_random_interleaving=true
// interleaves the repetitions of the four cases, so that a change of the machine's own load
// during the run falls on all of them alike. The wavefront learns its seats across runs: the
// first many-worker run after the load starts still begins wide, the mean shows what that
// costs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bench_image.h"
#include "engine/memory_reuse.h"
#include "engine/parallel.h"
#include "engine/pipeline_input.h"
#include "engine/screen.h"

namespace halvorn::bench {
namespace {

const BitmapRecord& GrayInput() {
    static const std::vector<std::uint8_t> picture = BenchPicture();
    static const BitmapRecord record =
        *MakeGrayRecord(ResolutionSource{kBenchWidth, kBenchHeight, 300}, picture);
    return record;
}

const std::string& PatternPath() {
    static const std::string path = std::string(HALVORN_STAGE_DIR) + "/MATERIAL/FR1000.BMP";
    return path;
}

/// Cores this program may run on (its affinity mask, so `taskset -c 0,1` gives 2).
int UsableCores() {
    const int saved = EngineThreads();
    SetEngineThreads(0);
    const int cores = EngineThreads();
    SetEngineThreads(saved);
    return cores;
}

/// Threads that keep their cores busy with arithmetic until the object goes away: the load of
/// another program that has every core in use (a build, a render).
class BusyThreads {
  public:
    explicit BusyThreads(int count) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this, i] { Spin(static_cast<std::uint64_t>(i) + 1); });
    }
    ~BusyThreads() {
        stop_.store(true);
        for (std::thread& t : threads_)
            t.join();
    }
    BusyThreads(const BusyThreads&) = delete;
    BusyThreads& operator=(const BusyThreads&) = delete;

  private:
    void Spin(std::uint64_t x) {
        while (!stop_.load(std::memory_order_relaxed)) {
            for (int i = 0; i < 4096; ++i)
                x = x * 6364136223846793005u + 1442695040888963407u;
            benchmark::DoNotOptimize(x);
        }
    }
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

void BM_ScreenUnderLoad(benchmark::State& state) {
    const int workers = static_cast<int>(state.range(0));
    const bool loaded = state.range(1) != 0;
    const BitmapRecord& in = GrayInput();
    const int saved = EngineThreads();
    SetEngineThreads(workers);
    BitmapRecord out;
    {
        const BusyThreads load(loaded ? UsableCores() : 0);
        for (auto _ : state) {
            if (!Screen(in, out, {{1.0f + 5.0f * 0.3f, 1.0f - 0.2f * 0.3f}, 0.6f}, PatternPath()))
                state.SkipWithError("Screen failed");
            benchmark::DoNotOptimize(out.pixels.data());
        }
    }
    SetEngineThreads(saved);
    state.counters["MP/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBenchMegapixels, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScreenUnderLoad)
    ->ArgNames({"workers", "load"})
    ->ArgsProduct({{1, 15}, {0, 1}})
    ->Repetitions(5)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) {
                            return *std::min_element(v.begin(), v.end());
                        })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace halvorn::bench

int main(int argc, char** argv) {
    halvorn::KeepLargeBuffersForReuse();
    benchmark::AddCustomContext("usable cores", std::to_string(halvorn::bench::UsableCores()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
