#include <gtest/gtest.h>

#include <vector>

#include "engine/auto_levels.h"
#include "engine/grayscale.h"
#include "engine/tone.h"

namespace halvorn {
namespace {

struct GrayCase {
    const char* name;
    std::uint8_t b, g, r;
    std::uint8_t gray;
};

class GrayRuleTest : public ::testing::TestWithParam<GrayCase> {};

TEST_P(GrayRuleTest, Weights) {
    const auto& c = GetParam();
    EXPECT_EQ(GrayValue(c.b, c.g, c.r), c.gray);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, GrayRuleTest,
    ::testing::Values(GrayCase{"green", 0, 255, 0, 189}, GrayCase{"red", 0, 0, 255, 59},
                      GrayCase{"blue", 255, 0, 0, 8}, GrayCase{"white", 255, 255, 255, 255},
                      GrayCase{"black", 0, 0, 0, 0}, GrayCase{"mixed", 10, 100, 200, 120}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<std::uint8_t> Bgra(std::initializer_list<std::array<std::uint8_t, 4>> pixels) {
    std::vector<std::uint8_t> out;
    for (const auto& p : pixels)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(MakeGrayscale, TransparencyFollowsPolarityAndHistogramCounts) {
    // Three pixels in an odd-width row: opaque green, transparent red, half-transparent blue.
    const auto original = Bgra({{0, 255, 0, 255}, {0, 0, 255, 0}, {255, 0, 0, 199}});
    std::vector<std::uint8_t> gray;
    Histogram h;
    ASSERT_TRUE(MakeGrayscale(original, 3, 1, 0, gray, h));
    EXPECT_EQ(gray, (std::vector<std::uint8_t>{189, 255, 255}));
    EXPECT_EQ(h.bins[189], 1u);
    EXPECT_EQ(h.bins[255], 2u);
    EXPECT_EQ(h.total, 3u);
    EXPECT_EQ(h.largest, 2u);
    EXPECT_EQ(h.display, (std::array<int, 3>{0, 128, 256}));

    ASSERT_TRUE(MakeGrayscale(original, 3, 1, 1, gray, h));
    EXPECT_EQ(gray, (std::vector<std::uint8_t>{189, 0, 0}));

    // Too small a buffer: false and untouched.
    const std::vector<std::uint8_t> before = gray;
    EXPECT_FALSE(MakeGrayscale(original, 2, 2, 0, gray, h));
    EXPECT_EQ(gray, before);
}

TEST(AutoLevelsHistogram, TransparentPixelsLeaveTheWhiteBin) {
    const auto original = Bgra({{0, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 255}});
    std::vector<std::uint8_t> gray;
    Histogram h;
    ASSERT_TRUE(MakeGrayscale(original, 3, 1, 0, gray, h));
    const Histogram forLevels = AutoLevelsHistogram(h, original, 0);
    EXPECT_EQ(forLevels.bins[255], 0u);
    EXPECT_EQ(forLevels.bins[9], 1u);
    EXPECT_EQ(h.bins[255], 2u);  // the session's histogram is not changed

    // Fully transparent with polarity 0: all white; removing them leaves nothing, so bin 255 = 1.
    const auto clear = Bgra({{1, 2, 3, 0}, {4, 5, 6, 10}});
    ASSERT_TRUE(MakeGrayscale(clear, 2, 1, 0, gray, h));
    EXPECT_EQ(gray, (std::vector<std::uint8_t>{255, 255}));
    const Histogram empty = AutoLevelsHistogram(h, clear, 0);
    EXPECT_EQ(empty.bins[255], 1u);
    EXPECT_EQ(empty.total, 1u);

    // Polarity 1 takes them out of bin 0; a bin smaller than the count is left alone.
    ASSERT_TRUE(MakeGrayscale(clear, 2, 1, 1, gray, h));
    const Histogram negative = AutoLevelsHistogram(h, clear, 1);
    EXPECT_EQ(negative.bins[0], 0u);
    EXPECT_EQ(negative.bins[255], 1u);
    Histogram small;
    small.bins[255] = 1;
    small.bins[40] = 5;
    EXPECT_EQ(AutoLevelsHistogram(small, clear, 0).bins[255], 1u);
}

struct LevelsCase {
    const char* name;
    std::vector<std::pair<int, std::uint32_t>> bins;
    int black;
    int white;
};

class AutoLevelsTest : public ::testing::TestWithParam<LevelsCase> {};

TEST_P(AutoLevelsTest, Points) {
    const auto& c = GetParam();
    Histogram h;
    for (const auto& [bin, count] : c.bins)
        h.bins[static_cast<std::size_t>(bin)] = count;
    const Levels l = AutoLevels(h);
    EXPECT_EQ(l.black, c.black);
    EXPECT_EQ(l.white, c.white);
    EXPECT_EQ(l.midtone, static_cast<int>((c.black + c.white) * 0.5 + 0.5));
}

INSTANTIATE_TEST_SUITE_P(
    Histograms, AutoLevelsTest,
    // A single level: the percentiles meet (or cross), the image passes unchanged.
    ::testing::Values(LevelsCase{"single_bin_51", {{77, 51}}, 0, 255},
                      LevelsCase{"single_bin_50_white_stays_255", {{77, 50}}, 77, 255},
                      LevelsCase{"single_bin_49_low_count_zero", {{77, 49}}, 0, 255},
                      LevelsCase{"single_bin_1000", {{200, 1000}}, 0, 255},
                      LevelsCase{"blank_white", {{255, 1000}}, 0, 255},
                      LevelsCase{"empty", {}, 0, 255},
                      // Over 99 % of one level: the darkest and brightest levels that occur.
                      LevelsCase{"logo_on_white", {{0, 5}, {255, 995}}, 0, 255},
                      LevelsCase{"dark_dots_on_light", {{30, 5}, {90, 2}, {200, 993}}, 30, 200},
                      // 1 % of 1000 = 10 pixels: black is where the count reaches 10; 99 % = 990.
                      LevelsCase{"tails", {{0, 5}, {3, 5}, {10, 980}, {250, 5}, {254, 5}}, 3, 250},
                      LevelsCase{"uniform", {{0, 100}, {128, 100}, {255, 100}}, 0, 255}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToneTable, IdentityGammaAndDegenerateRange) {
    const auto identity = ToneTable(0, 255, 1.0f);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(identity[static_cast<std::size_t>(i)], i);

    const auto crushed = ToneTable(100, 100, 1.0f);  // divisor 0.1
    EXPECT_EQ(crushed[100], 0);
    EXPECT_EQ(crushed[101], 255);
    EXPECT_EQ(crushed[99], 0);
    const auto inverted = ToneTable(200, 50, 1.0f);
    EXPECT_EQ(inverted[201], 255);
    EXPECT_EQ(inverted[200], 0);

    const auto levels = ToneTable(50, 150, 2.0f);
    EXPECT_EQ(levels[50], 0);
    EXPECT_EQ(levels[150], 255);
    EXPECT_EQ(levels[100], 180);                   // sqrt(0.5) × 255 = 180.3
    EXPECT_EQ(ToneTable(0, 255, 0.0f), identity);  // gamma ≤ 0 counts as 1
    EXPECT_EQ(ToneTable(0, 255, -3.0f), identity);
}

TEST(ApplyTone, DisabledCopiesTheBase) {
    const std::vector<std::uint8_t> base{0, 60, 120, 250};
    ProcessParameters p;
    p.black = 60;
    p.white = 120;
    p.gamma = 1.0f;
    std::vector<std::uint8_t> out;
    p.grayscaleEnabled = 0;
    ApplyTone(base, p, out);
    EXPECT_EQ(out, base);
    p.grayscaleEnabled = 1;
    ApplyTone(base, p, out);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

}  // namespace
}  // namespace halvorn
