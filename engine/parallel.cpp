#include "engine/parallel.h"

#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace halvorn {

namespace {

std::atomic<int> requestedThreads{0};
std::atomic<int> minimumBandRows{32};
std::atomic<int> wavefrontColumns{128};

#if !defined(__SANITIZE_THREAD__)
/// One arena per thread count, made on first use; a run holds its own reference, so a change
/// of the count during a run leaves that run's arena alive.
std::shared_ptr<tbb::task_arena> Arena(int threads) {
    static std::mutex mutex;
    static std::shared_ptr<tbb::task_arena> arena;
    const std::lock_guard lock(mutex);
    if (!arena || arena->max_concurrency() != threads)
        arena = std::make_shared<tbb::task_arena>(threads);
    return arena;
}
#endif

#if defined(__SANITIZE_THREAD__)
/*
 * Under the thread sanitizer the engine's workers are threads of their own: oneTBB's library
 * is not built for the sanitizer, which then does not see its hand-overs of work and reports
 * every one as a race. Plain threads keep the engine's own synchronisation in view. Worker 0
 * is the calling thread, as with oneTBB.
 */
void RunOnThreads(int count, const std::function<void(int worker)>& body) {
    std::vector<std::thread> others;
    for (int worker = 1; worker < count; ++worker)
        others.emplace_back([&body, worker] { body(worker); });
    body(0);
    for (std::thread& t : others)
        t.join();
}
#endif

}  // namespace

void SetEngineThreads(int count) {
    requestedThreads.store(std::max(0, count));
}

int EngineThreads() {
    const int set = requestedThreads.load();
    if (set > 0)
        return set;
    return std::max(1, tbb::info::default_concurrency());
}

void SetMinimumBandRows(int rows) {
    minimumBandRows.store(std::max(1, rows));
}

int MinimumBandRows() {
    return minimumBandRows.load();
}

void SetWavefrontColumns(int columns) {
    wavefrontColumns.store(std::max(1, columns));
}

int WavefrontColumns() {
    return wavefrontColumns.load();
}

std::vector<RowRange> CutIntoBands(int rows, int threads, int minimumRows) {
    std::vector<RowRange> bands;
    if (rows <= 0)
        return bands;
    const int shortest = std::max({1, minimumRows, MinimumBandRows()});
    const int most = threads <= 1 ? 1 : threads * 2;
    const int count = std::clamp(rows / shortest, 1, most);
    // Band i is [rows × i ÷ count, rows × (i + 1) ÷ count): lengths differ by one at most.
    for (int i = 0; i < count; ++i) {
        const auto first = static_cast<int>(static_cast<long long>(rows) * i / count);
        const auto last = static_cast<int>(static_cast<long long>(rows) * (i + 1) / count);
        bands.push_back(RowRange{first, last});
    }
    return bands;
}

void ForEachBand(int rows, int minimumRows, const std::function<void(RowRange)>& body) {
    const int threads = EngineThreads();
    const std::vector<RowRange> bands = CutIntoBands(rows, threads, minimumRows);
    if (bands.size() <= 1 || threads == 1) {
        for (const RowRange& band : bands)
            body(band);
        return;
    }
#if defined(__SANITIZE_THREAD__)
    std::atomic<std::size_t> next{0};
    RunOnThreads(std::min(threads, static_cast<int>(bands.size())), [&](int) {
        for (std::size_t i = next.fetch_add(1); i < bands.size(); i = next.fetch_add(1))
            body(bands[i]);
    });
#else
    const std::shared_ptr<tbb::task_arena> arena = Arena(threads);
    arena->execute([&] {
        tbb::parallel_for(std::size_t{0}, bands.size(), [&](std::size_t i) { body(bands[i]); });
    });
#endif
}

void RunWorkers(int count, const std::function<void(int worker)>& body) {
    const int threads = EngineThreads();
    count = std::clamp(count, 1, threads);
    if (count == 1) {
        body(0);
        return;
    }
#if defined(__SANITIZE_THREAD__)
    RunOnThreads(count, body);
#else
    const std::shared_ptr<tbb::task_arena> arena = Arena(threads);
    arena->execute([&] {
        tbb::task_group others;
        for (int worker = 1; worker < count; ++worker)
            others.run([&body, worker] { body(worker); });
        body(0);
        others.wait();
    });
#endif
}

}  // namespace halvorn
