// The wavefront of the engine's parallel layer: waiting for the job before, the seats of a run,
// and the advice on how many seats runs take, which all runs of the program share.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/idle_cores.h"
#include "engine/parallel.h"
#include "engine/wavefront_seats.h"

namespace halvorn {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t Nanoseconds(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

/*
 * Waiting for the job before: spin (it is usually only a span ahead), then sleep on its
 * counter. A sleeping worker leaves its core to the worker it waits for, which matters
 * when the machine has more runnable threads than cores. Announcing the sleep and publishing
 * are both sequentially consistent, so either the publisher sees the sleeper and wakes it, or
 * the sleeper sees the new count. Long waits do not last: the seats shed the workers whose
 * jobs keep waiting (WavefrontSeatPolicy).
 */
/// How long a worker spins on the job before it sleeps: far longer than the job before needs
/// for its next columns and than a wake-up costs (hundreds of microseconds where an idle core
/// of a virtual machine must be woken), shorter than a time slice of another program.
constexpr std::chrono::microseconds kSpinTime{1000};

/// Tells the processor that this is a spin loop.
inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

/// Waits until `before` has published `columns`; returns the nanoseconds waited.
std::int64_t WaitFor(WavefrontProgress& before, int columns) {
    const auto start = Clock::now();
    const auto yieldFrom = start + kSpinTime / 50;
    const auto until = start + kSpinTime;
    int seen = before.columns.load(std::memory_order_acquire);
    for (int spins = 1; seen < columns; ++spins) {
        Relax();
        seen = before.columns.load(std::memory_order_acquire);
        if (spins % 64 == 0) {
            const auto now = Clock::now();
            if (now > until)
                break;
            // Another thread may be queued behind this one on its core (the system placed a
            // woken worker there): let it run.
            if (now > yieldFrom)
                std::this_thread::yield();
        }
    }
    while (seen < columns) {
        before.sleepers.fetch_add(1);
        seen = before.columns.load();
        if (seen < columns)
            before.columns.wait(seen);
        before.sleepers.fetch_sub(1);
        seen = before.columns.load(std::memory_order_acquire);
    }
    return Nanoseconds(Clock::now() - start);
}

/*
 * The advice all wavefronts of the program follow: the seats to take, learnt from windows of
 * at least kWindow and at least one job per seat. A change of the advice starts a new epoch;
 * jobs claimed under an older one, and those claimed soon after a change (which wait for
 * them), are not counted, so that each window measures one count of seats. Shared by every
 * run, so that a run starts where the last one left off.
 */
class SeatAdvice {
  public:
    static constexpr int kUnlimited = 1 << 16;

    int Seats() const { return seats_.load(std::memory_order_relaxed); }
    int Epoch() const { return epoch_.load(); }

    void SetSeats(int seats) {
        const std::lock_guard lock(mutex_);
        Change(std::clamp(seats, 1, kUnlimited));
    }

    /// Counts a finished job of epoch `epoch`, run with `seated` seats; true when the advice
    /// grew.
    bool Record(int epoch, int seated, std::int64_t jobNs, std::int64_t waitedNs,
                std::int64_t now) {
        if (epoch != epoch_.load())
            return false;
        std::int64_t unset = 0;
        if (start_.load(std::memory_order_relaxed) == 0)
            start_.compare_exchange_strong(unset, now);
        jobNs_.fetch_add(jobNs);
        waitedNs_.fetch_add(waitedNs);
        jobs_.fetch_add(1);
        int most = seated_.load();
        while (most < seated && !seated_.compare_exchange_weak(most, seated)) {
        }
        if (now - start_.load() < kWindow || jobs_.load() < seated_.load())
            return false;
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock() || epoch != epoch_.load() || now - start_.load() < kWindow)
            return false;
        return CloseWindow(now);
    }

  private:
    static constexpr std::int64_t kWindow = 1'000'000;

    bool CloseWindow(std::int64_t now) {
        const std::int64_t job = jobNs_.exchange(0);
        const std::int64_t waited = waitedNs_.exchange(0);
        const int seated = seated_.exchange(0);
        jobs_.store(0);
        start_.store(now);
        if (job <= 0 || seated <= 0)
            return false;
        const int seats = Seats();
        const WavefrontWindow window{seated,
                                     static_cast<double>(waited) / static_cast<double>(job)};
        const int next = policy_.Next(window, seats, [&] { return idle_.Since(now); });
        if (next == seated)
            return false;
        // A narrower wavefront takes a reading of the idle cores at once, so that the next
        // chance to widen has one to compare with.
        if (next < seated)
            idle_.Since(now);
        Change(std::min(next, kUnlimited));
        return next > seated;
    }

    void Change(int seats) {
        seats_.store(seats);
        epoch_.fetch_add(1);
        jobNs_.store(0);
        waitedNs_.store(0);
        jobs_.store(0);
        seated_.store(0);
        start_.store(0);
    }

    std::atomic<int> seats_{kUnlimited};
    std::atomic<int> epoch_{0};
    std::atomic<std::int64_t> start_{0};
    std::atomic<std::int64_t> jobNs_{0};
    std::atomic<std::int64_t> waitedNs_{0};
    std::atomic<int> jobs_{0};
    std::atomic<int> seated_{0};
    std::mutex mutex_;  ///< held while a window closes or the advice is set
    WavefrontSeatPolicy policy_;
    IdleCores idle_;
};

SeatAdvice& Advice() {
    static SeatAdvice advice;
    return advice;
}

/*
 * One run's seats. Worker 0, the calling thread, always holds one: it starts at once and has
 * its core already, so a run told one seat is that thread alone, as the run of a single
 * worker would be. The other workers take the other seats; a worker beyond them parks, and
 * looks again when the advice grows or every kParkedLook. Workers leave a seat only between
 * jobs, so the job a worker waits for is always held by a seated worker.
 */
class RunSeats {
  public:
    explicit RunSeats(int workers) : workers_(workers) {}

    /// Seats for the workers other than worker 0.
    int Others() const { return std::clamp(Advice().Seats(), 1, workers_) - 1; }
    /// Workers holding a seat now.
    int Seated() const { return 1 + others_.load(); }

    /// Takes a seat, parking until one is free; false once the run has ended.
    bool Take(int worker) {
        if (worker == 0)
            return true;
        for (;;) {
            int taken = others_.load();
            while (taken < Others()) {
                if (others_.compare_exchange_weak(taken, taken + 1))
                    return true;
            }
            std::unique_lock lock(mutex_);
            if (finished_)
                return false;
            parked_.wait_for(lock, kParkedLook);
            if (finished_)
                return false;
        }
    }

    /// Between two jobs: false when the worker has given up its seat.
    bool Keep(int worker) {
        if (worker == 0)
            return true;
        int taken = others_.load();
        while (taken > Others()) {
            if (others_.compare_exchange_weak(taken, taken - 1))
                return false;
        }
        return true;
    }

    void WakeParked() {
        const std::lock_guard lock(mutex_);
        parked_.notify_all();
    }

    void Finish() {
        const std::lock_guard lock(mutex_);
        finished_ = true;
        parked_.notify_all();
    }

  private:
    static constexpr std::chrono::milliseconds kParkedLook{10};
    const int workers_;
    std::atomic<int> others_{0};
    std::mutex mutex_;
    std::condition_variable parked_;
    bool finished_ = false;
};

}  // namespace

void WavefrontLink::AwaitSlowly(int columns) {
    waited_ += WaitFor(*before_, columns);
}

void WavefrontLink::WakeSleepers() {
    mine_.columns.notify_all();
}

int WavefrontSeats() {
    return Advice().Seats();
}

void SetWavefrontSeats(int seats) {
    Advice().SetSeats(seats);
}

WavefrontPlan PlanWavefront(int jobs, int rowLength) {
    WavefrontPlan plan;
    plan.most =
        std::max(1, std::min({EngineThreads(), jobs, 1 + rowLength / (2 * WavefrontColumns())}));
    plan.epoch = Advice().Epoch();
    plan.workers = std::clamp(Advice().Seats(), 1, plan.most);
    return plan;
}

void RecordLoneJob(const WavefrontPlan& plan, Clock::time_point start, Clock::time_point end) {
    Advice().Record(plan.epoch, 1, Nanoseconds(end - start), 0,
                    Nanoseconds(end.time_since_epoch()));
}

void RunWavefrontOnWorkers(int jobs, const WavefrontPlan& plan,
                           const std::function<void(int job, WavefrontLink& link)>& body) {
    const int span = WavefrontColumns();
    std::vector<WavefrontProgress> progress(static_cast<std::size_t>(jobs));
    std::atomic<int> nextJob{0};
    RunSeats seats(plan.most);
    SeatAdvice& advice = Advice();
    // Twice the advised workers, so that the advice can double within the run.
    const int started = std::min(plan.most, 2 * plan.workers);
    std::atomic<int> epochSeen{plan.epoch};
    std::atomic<int> countedFrom{0};
    RunWorkers(started, [&](int worker) {
        if (!seats.Take(worker))
            return;
        for (;;) {
            const int job = nextJob.fetch_add(1);
            if (job >= jobs)
                break;
            WavefrontProgress* before =
                job > 0 ? &progress[static_cast<std::size_t>(job) - 1] : nullptr;
            WavefrontLink link(before, progress[static_cast<std::size_t>(job)], span);
            const int epoch = advice.Epoch();
            // The jobs claimed under the seats before are done by the time a job this far on
            // is claimed: at most `started` jobs are held at once.
            if (epochSeen.load(std::memory_order_relaxed) != epoch &&
                epochSeen.exchange(epoch) != epoch) {
                countedFrom.store(job + 2 * started);
            }
            const int seated = seats.Seated();
            const auto start = Clock::now();
            body(job, link);
            const auto end = Clock::now();
            if (job >= countedFrom.load() &&
                advice.Record(epoch, seated, Nanoseconds(end - start), link.Waited(),
                              Nanoseconds(end.time_since_epoch()))) {
                seats.WakeParked();
            }
            if (!seats.Keep(worker) && !seats.Take(worker))
                return;
        }
        seats.Finish();
    });
}

}  // namespace halvorn
