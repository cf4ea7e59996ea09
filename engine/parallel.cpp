#include "engine/parallel.h"

#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace halvorn {

namespace {

std::atomic<int> requestedThreads{0};
std::atomic<int> minimumBandRows{32};
std::atomic<int> wavefrontColumns{128};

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
    const std::shared_ptr<tbb::task_arena> arena = Arena(threads);
    arena->execute([&] {
        tbb::parallel_for(std::size_t{0}, bands.size(), [&](std::size_t i) { body(bands[i]); });
    });
}

void RunWorkers(int count, const std::function<void(int worker)>& body) {
    const int threads = EngineThreads();
    count = std::clamp(count, 1, threads);
    if (count == 1) {
        body(0);
        return;
    }
    const std::shared_ptr<tbb::task_arena> arena = Arena(threads);
    arena->execute([&] {
        tbb::parallel_for(
            0, count, [&](int worker) { body(worker); }, tbb::simple_partitioner());
    });
}

namespace {

/*
 * Waiting for the job before: spin (it is usually only a span ahead), then sleep on its
 * counter. A sleeping worker leaves its core to the worker it waits for, which matters
 * when the machine has more runnable threads than cores. Announcing the sleep and publishing
 * are both sequentially consistent, so either the publisher sees the sleeper and wakes it, or
 * the sleeper sees the new count.
 */
/// How long a worker spins on the job before it sleeps: far longer than the job before needs
/// for its next columns and than a wake-up costs (hundreds of microseconds where an idle core
/// of a virtual machine must be woken), shorter than a time slice of another program.
constexpr std::chrono::microseconds kSpinTime{1000};

/// A wait on the job before that lasts this long is not the job before's next columns (a
/// microsecond or so) but the job before standing still: its worker got no core for a while.
constexpr std::chrono::microseconds kLongWait{50};

/// A worker leaves the wavefront after a job in which at least three of its waits, and one in
/// this many or more, were long: the machine does not run every worker at once (more runnable
/// threads than cores, or a virtual machine whose cores are lent elsewhere), and a narrower
/// wavefront stands still less often.
constexpr int kWaitsPerLongWaitToLeave = 4;

/// Tells the processor that this is a spin loop.
inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

/// True when the wait was a long one: longer than kLongWait, or ended asleep.
bool WaitFor(WavefrontProgress& before, int columns) {
    int seen = before.columns.load(std::memory_order_acquire);
    bool wasLong = false;
    if (seen < columns) {
        const auto start = std::chrono::steady_clock::now();
        const auto yieldFrom = start + kSpinTime / 50;
        const auto until = start + kSpinTime;
        for (int spins = 1; seen < columns; ++spins) {
            Relax();
            seen = before.columns.load(std::memory_order_acquire);
            if (spins % 64 == 0) {
                const auto now = std::chrono::steady_clock::now();
                if (now > until)
                    break;
                wasLong = wasLong || now > start + kLongWait;
                // Another thread may be queued behind this one on its core (the system
                // placed a woken worker there): let it run.
                if (now > yieldFrom)
                    std::this_thread::yield();
            }
        }
    }
    while (seen < columns) {
        wasLong = true;
        before.sleepers.fetch_add(1);
        seen = before.columns.load();
        if (seen < columns)
            before.columns.wait(seen);
        before.sleepers.fetch_sub(1);
        seen = before.columns.load(std::memory_order_acquire);
    }
    return wasLong;
}

}  // namespace

void WavefrontLink::AwaitSlowly(int columns) {
    longWaits_ += WaitFor(*before_, columns) ? 1 : 0;
}

void WavefrontLink::WakeSleepers() {
    mine_.columns.notify_all();
}

int WavefrontWorkers(int jobs, int rowLength) {
    return std::max(1, std::min({EngineThreads(), jobs, 1 + rowLength / (2 * WavefrontColumns())}));
}

void RunWavefrontOnWorkers(int jobs, int workers,
                           const std::function<void(int job, WavefrontLink& link)>& body) {
    const int span = WavefrontColumns();
    std::vector<WavefrontProgress> progress(static_cast<std::size_t>(jobs));
    std::atomic<int> nextJob{0};
    // Workers that keep waiting long within a job (the one before them is starved of a core)
    // leave the wavefront, so that it narrows to what the machine runs; the last worker never
    // leaves.
    std::atomic<int> active{workers};
    RunWorkers(workers, [&](int) {
        for (int job = nextJob.fetch_add(1); job < jobs; job = nextJob.fetch_add(1)) {
            WavefrontProgress* before =
                job > 0 ? &progress[static_cast<std::size_t>(job) - 1] : nullptr;
            WavefrontLink link(before, progress[static_cast<std::size_t>(job)], span);
            body(job, link);
            if (link.LongWaits() >= 3 &&
                link.LongWaits() * kWaitsPerLongWaitToLeave >= link.Waits()) {
                int now = active.load();
                while (now > 1 && !active.compare_exchange_weak(now, now - 1)) {
                }
                if (now > 1)
                    break;
            }
        }
    });
}

}  // namespace halvorn
