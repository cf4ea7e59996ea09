// Every parallel stage gives the bytes of one pass, whatever the thread count.

#include "engine/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/edges.h"
#include "engine/grayscale.h"
#include "engine/screen.h"
#include "engine/simulation.h"
#include "engine/threshold.h"
#include "engine/tone.h"
#include "gray_images.h"
#include "simulation_fixtures.h"

namespace halvorn {
namespace {

using testing::RandomGray;

/// Runs `make` at one thread and at several thread counts and fine cuts, and expects the same
/// bytes each time; restores the settings afterwards.
class ThreadCounts : public ::testing::Test {
  protected:
    void TearDown() override {
        SetEngineThreads(savedThreads_);
        SetMinimumBandRows(savedRows_);
        SetWavefrontColumns(savedColumns_);
    }
    void ExpectSameBytes(const std::function<std::vector<std::uint8_t>()>& make) {
        SetEngineThreads(1);
        const std::vector<std::uint8_t> one = make();
        ASSERT_FALSE(one.empty());
        struct Cut {
            int threads, rows, columns;
        };
        for (const Cut& cut :
             {Cut{2, 1, 3}, Cut{3, 2, 1}, Cut{7, 1, 5}, Cut{16, 1, 2}, Cut{4, 32, 128}}) {
            SCOPED_TRACE(::testing::Message() << cut.threads << " threads, bands of " << cut.rows
                                              << " rows, spans of " << cut.columns);
            SetEngineThreads(cut.threads);
            SetMinimumBandRows(cut.rows);
            SetWavefrontColumns(cut.columns);
            // Wide at the start, whatever earlier runs on a busy machine taught the seats.
            SetWavefrontSeats(cut.threads);
            ASSERT_EQ(make(), one);
        }
    }

  private:
    int savedThreads_ = EngineThreads();
    int savedRows_ = MinimumBandRows();
    int savedColumns_ = WavefrontColumns();
};

TEST(CutIntoBands, CoversEveryRowOnceInOrder) {
    const int saved = MinimumBandRows();
    SetMinimumBandRows(1);
    for (const int rows : {1, 2, 7, 31, 100, 4000}) {
        for (const int threads : {1, 2, 15}) {
            for (const int minimum : {1, 3, 64}) {
                SCOPED_TRACE(::testing::Message() << rows << " rows, " << threads << " threads, "
                                                  << minimum << " at least");
                const std::vector<RowRange> bands = CutIntoBands(rows, threads, minimum);
                ASSERT_FALSE(bands.empty());
                EXPECT_EQ(bands.front().first, 0);
                EXPECT_EQ(bands.back().last, rows);
                for (std::size_t i = 0; i + 1 < bands.size(); ++i)
                    EXPECT_EQ(bands[i].last, bands[i + 1].first);
                EXPECT_LE(static_cast<int>(bands.size()), threads == 1 ? 1 : 2 * threads);
                if (bands.size() > 1) {
                    for (const RowRange& b : bands)
                        EXPECT_GE(b.last - b.first, minimum);
                }
            }
        }
    }
    EXPECT_TRUE(CutIntoBands(0, 4, 1).empty());
    SetMinimumBandRows(saved);
}

TEST(RunWorkers, WorkerZeroIsTheCallingThread) {
    const int saved = EngineThreads();
    SetEngineThreads(6);
    for (int round = 0; round < 20; ++round) {
        std::thread::id zero;
        std::atomic<int> ran{0};
        RunWorkers(6, [&](int worker) {
            if (worker == 0)
                zero = std::this_thread::get_id();
            ran.fetch_add(1);
        });
        ASSERT_EQ(zero, std::this_thread::get_id());
        ASSERT_EQ(ran.load(), 6);
    }
    SetEngineThreads(saved);
}

/*
 * A wavefront over a grid of rows: cell (i, x) depends on the cell to its left and on cell
 * (i − 1, x + 1), as a diffusion does, so a job (a row) may take column x once the row before
 * has published column x + 1. Any job run early, twice or not at all changes the grid.
 */
std::vector<std::uint32_t> WavefrontGrid(int rows, int width) {
    std::vector<std::uint32_t> grid(static_cast<std::size_t>(rows) * width);
    RunWavefront(rows, width, [&](int i, auto& link) {
        std::uint32_t* row = grid.data() + static_cast<std::size_t>(i) * width;
        const std::uint32_t* above = i > 0 ? row - width : nullptr;
        const int span = link.Span();
        for (int x0 = 0; x0 < width; x0 += span) {
            const int x1 = std::min(x0 + span, width);
            link.Await(std::min(x1 + 1, width));
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t up = above ? above[std::min(x + 1, width - 1)] : 17u;
                const std::uint32_t left = x > 0 ? row[x - 1] : static_cast<std::uint32_t>(i);
                row[x] = (up * 2654435761u + left * 40503u + static_cast<std::uint32_t>(x)) >> 3;
            }
            link.Publish(x1);
        }
    });
    return grid;
}

/// Moves the seats between one worker and many while it lives, so that workers park, come
/// back and hand jobs on in the middle of runs.
class SeatMover {
  public:
    SeatMover()
        : thread_([this] {
              const int seats[] = {1, 3, 16, 2, 7};
              for (int i = 0; !stop_.load(); ++i) {
                  SetWavefrontSeats(seats[i % 5]);
                  std::this_thread::sleep_for(std::chrono::microseconds(150));
              }
          }) {}
    ~SeatMover() {
        stop_.store(true);
        thread_.join();
    }
    SeatMover(const SeatMover&) = delete;
    SeatMover& operator=(const SeatMover&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(ThreadCounts, WavefrontWhileItsSeatsChange) {
    SetEngineThreads(1);
    const std::vector<std::uint32_t> one = WavefrontGrid(301, 257);
    const SeatMover mover;
    for (const int threads : {2, 5, 16}) {
        for (const int columns : {1, 4, 64}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, spans of " << columns);
            SetEngineThreads(threads);
            SetWavefrontColumns(columns);
            for (int run = 0; run < 12; ++run)
                ASSERT_EQ(WavefrontGrid(301, 257), one);
        }
    }
}

TEST_F(ThreadCounts, Edges) {
    std::mt19937 random(5);
    for (const int n : {3, 9, 31}) {
        for (const auto& size : {std::pair{40, 37}, std::pair{97, 120}, std::pair{31, 200}}) {
            SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second << " n " << n);
            const BitmapRecord in = RandomGray(size.first, size.second, random());
            ExpectSameBytes([&] {
                BitmapRecord out;
                EXPECT_TRUE(EnhanceEdges(in, out, {n, 1.7f}));
                return out.pixels;
            });
        }
    }
}

TEST_F(ThreadCounts, Screen) {
    const std::string pattern = std::string(HALVORN_STAGE_DIR) + "/MATERIAL/FR1000.BMP";
    std::mt19937 random(6);
    for (const float gain : {0.0f, 0.6f}) {
        for (const auto& size : {std::pair{1, 9}, std::pair{2, 5}, std::pair{3, 40},
                                 std::pair{77, 61}, std::pair{300, 90}}) {
            SCOPED_TRACE(::testing::Message()
                         << size.first << "x" << size.second << " gain " << gain);
            const BitmapRecord in = RandomGray(size.first, size.second, random());
            ExpectSameBytes([&] {
                BitmapRecord out;
                EXPECT_TRUE(Screen(in, out, {{2.5f, 0.9f}, gain}, pattern));
                return out.pixels;
            });
        }
    }
}

TEST_F(ThreadCounts, ThresholdAndMix) {
    const BitmapRecord gray = RandomGray(45, 70, 8);
    const BitmapRecord screened = RandomGray(45, 70, 9);
    ExpectSameBytes([&] {
        BitmapRecord bits, mixed;
        EXPECT_TRUE(Threshold(gray, {.level = 100}, bits));
        EXPECT_TRUE(MixThreshold(gray, screened, {.level = 120, .mixWeight = 42}, mixed));
        BitmapRecord copy;
        BitmapRecord::CopyLayout(copy, screened);
        copy.pixels = screened.pixels;
        EXPECT_TRUE(Mix(gray, copy, {.mixWeight = 42}));
        std::vector<std::uint8_t> all = bits.pixels;
        all.insert(all.end(), mixed.pixels.begin(), mixed.pixels.end());
        all.insert(all.end(), copy.pixels.begin(), copy.pixels.end());
        return all;
    });
}

TEST_F(ThreadCounts, ToneAndGrayscale) {
    std::mt19937 random(10);
    const int width = 53, height = 71;
    std::vector<std::uint8_t> colour(static_cast<std::size_t>(width) * height * 4);
    for (auto& b : colour)
        b = static_cast<std::uint8_t>(random());
    ProcessParameters p;
    p.grayscaleEnabled = 1;
    p.black = 20;
    p.white = 230;
    p.gamma = 1.7f;
    // 300 000 pixels: more than one block of the tone table.
    std::vector<std::uint8_t> base(300000);
    for (auto& b : base)
        b = static_cast<std::uint8_t>(random());
    ExpectSameBytes([&] {
        std::vector<std::uint8_t> gray;
        Histogram h;
        EXPECT_TRUE(MakeGrayscale(colour, width, height, 0, gray, h));
        std::vector<std::uint8_t> adjusted;
        ApplyTone(base, p, adjusted);
        for (const std::uint32_t bin : h.bins) {
            for (int shift = 0; shift < 32; shift += 8)
                gray.push_back(static_cast<std::uint8_t>(bin >> shift));
        }
        gray.insert(gray.end(), adjusted.begin(), adjusted.end());
        return gray;
    });
}

TEST_F(ThreadCounts, Simulation) {
    std::mt19937 rng(11);
    SurfaceTexture texture;
    for (auto& e : texture.palette)
        e = PaletteEntry{std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng()), 0};
    for (auto& i : texture.indices)
        i = std::uint8_t(rng());
    for (const int reach : {1, 2}) {
        for (const bool gray : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "reach " << reach << (gray ? " gray" : " bits"));
            ProcessParameters p;
            p.markModel = 2;
            p.polarity = gray ? 0 : 1;
            p.markColours[0] = {20, 200, 90};
            DotModel model;
            model.reach = reach;
            model.darkness = 0.8;
            model.falloffH = {0.3, 0.7, 1, 0.7, 0.3};
            model.falloffV = {0.2, 0.6, 1, 0.6, 0.2};
            model.weights = WeightsForDarkness(model, model.darkness);
            const BitmapRecord engraved =
                gray ? testing::Gray8(61, 83, [&](int, int) { return std::uint8_t(rng()); })
                     : testing::OneBit(61, 83, [&](int, int) { return rng() % 2 == 0; });
            ExpectSameBytes([&] {
                BitmapRecord out;
                EXPECT_TRUE(RenderSimulation(engraved, texture, p, model, out));
                return out.pixels;
            });
        }
    }
}

}  // namespace
}  // namespace halvorn
