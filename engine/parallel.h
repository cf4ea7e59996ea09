#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/row_stream.h"

namespace halvorn {

/// Worker threads the engine's stages use. 0 (the default) means every core of the machine;
/// 1 runs every stage on the calling thread. The count never changes a result: every stage
/// gives identical bytes for every thread count. Set it before a run, not during one.
void SetEngineThreads(int count);
/// The thread count in effect: the set count, or the number of cores when none is set.
int EngineThreads();

/// Smallest number of rows a band gets (default 32), so that small images are not cut into
/// bands whose halo costs more than their rows. Tests lower it to 1 to cut small images too.
void SetMinimumBandRows(int rows);
int MinimumBandRows();

/// Columns a job of a wavefront runs between two looks at the job before it (default 128).
/// Tests lower it so that narrow images run on many workers too.
void SetWavefrontColumns(int columns);
int WavefrontColumns();

/// The bands [0, rows) is cut into for `threads` workers: one band for one thread, else at
/// most `threads` × 2 bands, none
/// shorter than MinimumBandRows() and `minimumRows`, in increasing order, covering every row
/// once. The cut depends only on its arguments.
std::vector<RowRange> CutIntoBands(int rows, int threads, int minimumRows);

/// Runs body(band) for each band of CutIntoBands(rows, EngineThreads(), minimumRows), on the
/// engine's threads; returns when all are done. With one band (or one thread) the body runs
/// on the calling thread, in order. Bodies must not share mutable state.
void ForEachBand(int rows, int minimumRows, const std::function<void(RowRange)>& body);

/// Runs body(worker) for worker = 0 .. count − 1 on the engine's threads and returns when all
/// are done; count is capped at EngineThreads(). Worker 0 runs on the calling thread, at once;
/// the others may start late or one after another on the same thread, so a worker may wait
/// only for work that an already running worker has taken on (for example rows claimed in
/// increasing order from a shared counter).
void RunWorkers(int count, const std::function<void(int worker)>& body);

/// How far one job of a wavefront has come: positions 0 .. columns − 1 of what it hands on are
/// final. `sleepers` counts the workers asleep on it, so that publishing makes no system call
/// while nobody sleeps.
struct alignas(64) WavefrontProgress {
    std::atomic<int> columns{0};
    std::atomic<int> sleepers{0};
};

/// A job's two neighbours in a wavefront: the job before it, whose output it waits for column
/// by column, and the job after it, to which it publishes its own. Handed to the body of
/// RunWavefront; valid for the one call.
class WavefrontLink {
  public:
    WavefrontLink(WavefrontProgress* before, WavefrontProgress& mine, int span)
        : before_(before), mine_(mine), span_(span) {}

    /// Returns once the job before has published `columns` positions or more; at once for the
    /// first job and when the jobs run one after another.
    void Await(int columns) {
        if (before_ && before_->columns.load(std::memory_order_acquire) < columns)
            AwaitSlowly(columns);
    }
    /// Tells the job after this one that positions 0 .. columns − 1 are final; never fewer
    /// than the last call.
    void Publish(int columns) {
        mine_.columns.store(columns);
        if (mine_.sleepers.load() > 0)
            WakeSleepers();
    }
    /// Columns to run between two calls of Await: WavefrontColumns() when jobs run at once,
    /// the whole row when they run one after another.
    int Span() const { return span_; }
    /// Nanoseconds this job has spent in waits that did not end at once.
    std::int64_t Waited() const { return waited_; }

  private:
    void AwaitSlowly(int columns);
    void WakeSleepers();

    WavefrontProgress* before_;
    WavefrontProgress& mine_;
    int span_;
    std::int64_t waited_ = 0;
};

/// The link of jobs that run one after another: nothing to wait for, a whole row per span.
class SerialLink {
  public:
    explicit SerialLink(int rowLength) : span_(rowLength) {}
    void Await(int) const {}
    void Publish(int) const {}
    int Span() const { return span_; }

  private:
    int span_;
};

/// How many workers wavefronts seat at once at most (see RunWavefront): learnt from the runs,
/// unlimited at first. Tests set it to move a run between one worker and many.
int WavefrontSeats();
void SetWavefrontSeats(int seats);

/// How a wavefront of `jobs` jobs over rows of `rowLength` columns runs: `most` workers at
/// most (threads, jobs, row length), `workers` of them now (WavefrontSeats()); 1 means one
/// after another on the calling thread.
struct WavefrontPlan {
    int most = 1;
    int workers = 1;
    int epoch = 0;  ///< of the seat advice the plan follows
};
WavefrontPlan PlanWavefront(int jobs, int rowLength);

/// Counts a job that ran alone under `plan` while more workers could have run it, so that the
/// seats can widen again.
void RecordLoneJob(const WavefrontPlan& plan, std::chrono::steady_clock::time_point start,
                   std::chrono::steady_clock::time_point end);

/// RunWavefront on plan.workers ≥ 2 workers.
void RunWavefrontOnWorkers(int jobs, const WavefrontPlan& plan,
                           const std::function<void(int job, WavefrontLink& link)>& body);

/*
 * A wavefront: jobs that each depend on the job before them column by column, such as rows of
 * an error diffusion, where row i + 1 may take column x once row i has passed column x + 2.
 * RunWavefront runs body(job, link) for every job 0 .. jobs − 1 on the engine's threads; a job
 * calls link.Await(columns) before it reads what the job before hands on, up to `columns`, and
 * link.Publish(columns) as its own output becomes final. Jobs are claimed in increasing order,
 * so the job a worker waits for is always held by a running worker. The schedule never
 * changes what a job computes: as long as every job awaits what it reads, the results are
 * those of the jobs run one after another.
 *
 * Workers: `rowLength` (the columns of a job) bounds them, for jobs run about a span apart, so
 * a row holds rowLength ÷ span jobs at once, and half of that keeps the workers from waiting
 * on each other; and the seats bound them, which follow how much of their time the jobs spend
 * waiting (WavefrontSeatPolicy): when other programs hold the cores, a worker that loses its
 * core stops every job after it, and the wavefront narrows to the workers the machine runs,
 * down to the calling thread alone; it widens again when cores stand idle.
 *
 * The body is called with a WavefrontLink on many workers and with a SerialLink when the jobs
 * run one after another on the calling thread (a generic lambda takes both), so that a kernel
 * run alone carries no waits at all.
 */
template <typename Body>
void RunWavefront(int jobs, int rowLength, Body&& body) {
    if (jobs <= 0)
        return;
    const WavefrontPlan plan = PlanWavefront(jobs, rowLength);
    if (plan.most <= 1) {
        SerialLink link(rowLength);
        for (int job = 0; job < jobs; ++job)
            body(job, link);
    } else if (plan.workers <= 1) {
        SerialLink link(rowLength);
        for (int job = 0; job < jobs; ++job) {
            const auto start = std::chrono::steady_clock::now();
            body(job, link);
            RecordLoneJob(plan, start, std::chrono::steady_clock::now());
        }
    } else {
        RunWavefrontOnWorkers(jobs, plan, [&](int job, WavefrontLink& link) { body(job, link); });
    }
}

}  // namespace halvorn
