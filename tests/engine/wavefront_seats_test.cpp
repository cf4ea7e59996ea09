#include "engine/wavefront_seats.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/idle_cores.h"
#include "engine/parallel.h"

namespace halvorn {
namespace {

/// One window: the seats it ran with, its waiting share, and the idle cores the system tells
/// when asked (negative: it does not tell).
struct Step {
    int seats;
    double waited;
    double idle;
    int expected;
};

struct SeatCase {
    const char* name;
    std::vector<Step> steps;
    int advised;  ///< 0: each step's own seats
};

void PrintTo(const SeatCase& c, std::ostream* os) {
    *os << c.name;
}

class SeatPolicyTest : public ::testing::TestWithParam<SeatCase> {};

TEST_P(SeatPolicyTest, FollowsTheWaitsAndTheIdleCores) {
    WavefrontSeatPolicy policy;
    int step = 0;
    for (const Step& s : GetParam().steps) {
        SCOPED_TRACE("window " + std::to_string(step++));
        int asked = 0;
        const int advised = GetParam().advised > 0 ? GetParam().advised : s.seats;
        const int next = policy.Next(WavefrontWindow{s.seats, s.waited}, advised, [&] {
            ++asked;
            return s.idle;
        });
        EXPECT_EQ(next, s.expected);
        EXPECT_LE(asked, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SeatPolicyTest,
    ::testing::Values(
        // Fifteen seats waiting 97 % of the time do the work of 0.45 workers: one seat.
        SeatCase{"WaitingWavefrontFallsBackToOne", {{15, 0.97, 0, 1}}, 0},
        // 35 % waiting: 15 × 0.65 = 9.75 workers' worth, so ten seats.
        SeatCase{"ShedsToTheWorkersItRuns", {{15, 0.35, 0, 10}}, 0},
        // A few hundredths of waiting is the wavefront's own lag: nothing changes, and with
        // no idle core there is no growth either.
        SeatCase{"CalmWithoutIdleCoresStays", {{8, 0.04, 0, 8}, {8, 0.05, 0.5, 8}}, 0},
        SeatCase{"BetweenTheThresholdsStays", {{6, 0.2, 5, 6}}, 0},
        // One seat never sheds: alone a worker does not wait.
        SeatCase{"OneSeatIsTheFloor", {{1, 0.9, 0, 1}}, 0},
        // Idle cores widen the wavefront by as many; unknown idle by one.
        SeatCase{"GrowsByTheIdleCores", {{1, 0.0, 6.7, 7}, {7, 0.03, 2.2, 9}}, 0},
        SeatCase{"GrowsByOneWithoutCounters", {{2, 0.0, -1, 3}}, 0},
        // A growth that makes the jobs wait goes back, and the next try waits for two calm
        // windows, then four.
        SeatCase{"FailedGrowthGoesBackAndWaitsLonger",
                 {{3, 0.02, 4, 7},
                  {7, 0.8, 0, 3},
                  {3, 0.02, 4, 3},
                  {3, 0.02, 4, 7},
                  {7, 0.9, 0, 3},
                  {3, 0.02, 4, 3},
                  {3, 0.02, 4, 3},
                  {3, 0.02, 4, 3},
                  {3, 0.02, 4, 7}},
                 0},
        // A growth that held halves the wait before the next.
        SeatCase{
            "HeldGrowthShortensTheWait",
            {{3, 0.02, 1, 4}, {4, 0.9, 0, 3}, {3, 0.02, 1, 3}, {3, 0.02, 1, 4}, {4, 0.02, 1, 5}},
            0},
        // A run with fewer workers than the advice could not fill it: no growth.
        SeatCase{"UnfilledAdviceDoesNotGrow", {{4, 0.0, 10, 4}}, 16},
        // Waits beyond the threshold right after a growth that found a smaller run: never
        // back to more seats than the run had.
        SeatCase{"GoingBackNeverExceedsTheRun", {{6, 0.0, 6, 12}, {3, 0.9, 0, 2}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SeatPolicy, HoldOffIsBounded) {
    WavefrontSeatPolicy policy;
    for (int i = 0; i < 40; ++i) {
        // Grow from 2 to 3 and fail, again and again.
        int next = 2;
        for (int calm = 0; next == 2 && calm < 1000; ++calm)
            next = policy.Next(WavefrontWindow{2, 0.0}, 2, [] { return 1.0; });
        ASSERT_EQ(next, 3);
        ASSERT_EQ(policy.Next(WavefrontWindow{3, 0.9}, 3, [] { return 0.0; }), 2);
    }
    EXPECT_EQ(policy.HoldOff(), WavefrontSeatPolicy::kMostHoldOff);
}

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The system's counters, where it has them: a first reading only sets the mark, a second one
// too soon after tells nothing, a later one gives between none and all of the usable cores.
TEST(IdleCores, ReadsBetweenNoneAndAllUsableCores) {
    IdleCores idle;
    const double first = idle.Since(NowNs());
    if (first < 0.0)
        GTEST_SKIP() << "the system does not tell idle time";
    EXPECT_EQ(first, 0.0);
    EXPECT_EQ(idle.Since(NowNs()), 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const int saved = EngineThreads();
    SetEngineThreads(0);
    const int cores = EngineThreads();
    SetEngineThreads(saved);
    const double later = idle.Since(NowNs());
    EXPECT_GE(later, 0.0);
    EXPECT_LE(later, cores + 0.01);
}

}  // namespace
}  // namespace halvorn
