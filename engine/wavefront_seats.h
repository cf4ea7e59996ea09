#pragma once

#include <functional>

namespace halvorn {

/// One window of a wavefront's jobs, as the seat policy sees it.
struct WavefrontWindow {
    int seats = 0;        ///< the most workers that held jobs while it ran, ≥ 1
    double waited = 0.0;  ///< share of the jobs' time spent waiting for the job before, 0..1
};

/*
 * How many workers a wavefront seats (lets hold jobs at once), decided window by window.
 *
 * A job of a wavefront waits only for the job before it. The part of a job's time it does not
 * wait is what the job would take alone, so with k seats and a share W of the jobs' time spent
 * waiting, k workers do the work of S = k × (1 − W) workers running alone: S is the speed-up
 * over one worker. On a machine that runs every seated worker, W stays at a few hundredths
 * (each job runs a span behind the one before). When the machine does not run them all (other
 * programs hold the cores, or the host of a virtual machine lends them elsewhere), a worker
 * that loses its core stops every job after it, and W climbs towards 1: fifteen workers of
 * which one is off its core do less than one.
 *
 * - A window with W > kShedAbove sheds seats: back to the count before, when it followed a
 *   growth (and growth waits twice as long from then on), else down to ⌈S⌉, at most k − 1.
 *   Every kept count therefore has W ≤ 0.3 and S ≥ 0.7k, more than one worker for k ≥ 2; one
 *   seat is the floor, and alone a worker never waits.
 * - A window with W < kCalmBelow, at fewer seats than the run could use, may grow: after
 *   `holdOff` calm windows (1, doubled by each growth that failed, halved by each that held,
 *   at most kMostHoldOff) by the number of cores that stood idle lately, by one when the
 *   system does not tell, and not at all when no core was idle. So a wavefront narrowed by a
 *   passing load widens again as soon as the cores are free, and one on a full machine does
 *   not keep trying seats that cannot run (every failed try stalls all its jobs until the
 *   starved worker gets a core back, several milliseconds).
 * - Between the two thresholds the count stays.
 */
class WavefrontSeatPolicy {
  public:
    static constexpr double kShedAbove = 0.3;
    static constexpr double kCalmBelow = 0.15;
    static constexpr int kMostHoldOff = 64;

    /// The seats after `window`, which ran with the advice `advised` (the count the runs were
    /// told, which a run with fewer workers than that could not fill). `idleCores` gives the
    /// cores idle on average lately, negative when the system does not tell; it is called only
    /// when growing is in question.
    int Next(const WavefrontWindow& window, int advised, const std::function<double()>& idleCores);

    int HoldOff() const { return holdOff_; }

  private:
    int calm_ = 0;
    int grewFrom_ = 0;
    int holdOff_ = 1;
};

}  // namespace halvorn
