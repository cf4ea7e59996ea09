#include "engine/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/process_parameters.h"
#include "engine/stage_arguments.h"
#include "gray_images.h"
#include "test_files.h"

namespace halvorn {
namespace {

using testing::GrayRecord;
using testing::RandomGray;
using testing::Rows;
using testing::TempDir;

NoisePattern PatternOf(const std::function<int(int x, int r)>& value) {
    NoisePattern pattern;
    for (int r = 0; r < kNoisePatternSize; ++r) {
        for (int x = 0; x < kNoisePatternSize; ++x)
            pattern.bytes[static_cast<std::size_t>(r * kNoisePatternSize + x)] =
                static_cast<std::uint8_t>(value(x, r));
    }
    return pattern;
}

/// Writes a pattern file the loader accepts (offset 1078, 8 bits per pixel).
void WritePattern(const std::string& path, const NoisePattern& pattern) {
    BitmapRecord record;
    ASSERT_TRUE(record.Init(kNoisePatternSize, kNoisePatternSize, 8, 96, 96));
    ASSERT_TRUE(record.AllocatePixels());
    std::copy(pattern.bytes.begin(), pattern.bytes.end(), record.pixels.begin());
    ASSERT_TRUE(record.SaveFile(path));
}

/// The screen written out over the whole image at once: integer working image, thresholds
/// taken straight from the rule, every neighbour update clamped on the spot.
BitmapRecord SlowScreen(const BitmapRecord& in, float pos, float neg, const NoisePattern* pattern,
                        float gain) {
    const int w = in.Width();
    const int h = in.Height();
    std::vector<std::vector<long>> v(static_cast<std::size_t>(h), std::vector<long>(w));
    for (int r = 0; r < h; ++r) {
        for (int x = 0; x < w; ++x)
            v[r][x] = in.Row(r)[x];
    }
    auto threshold = [&](int x, int r) -> long {
        if (!pattern)
            return 127;
        const long m = std::lround(gain * 128.0f);
        const long o = std::lround((1.0f - gain) * 128.0f);
        const int g = pattern->Row(r % 256)[x % 256];
        return o + std::lround(static_cast<float>(m) * static_cast<float>(g) / 128.0f);
    };
    auto add = [](long& target, long j, int k) {
        const double sum = static_cast<double>(target) + static_cast<double>(j) * k / 16.0;
        target = std::lround(std::clamp(std::nearbyint(sum), 0.0, 255.0));
    };
    BitmapRecord out;
    BitmapRecord::CopyLayout(out, in);
    long last = 127;
    for (int r = 0; r < h; ++r) {
        for (int x = 0; x < w; ++x) {
            const bool lastRow = r == h - 1;
            const long t = lastRow ? last : threshold(x, r);
            const long o = t < v[r][x] ? 255 : 0;
            out.Row(r)[x] = static_cast<std::uint8_t>(o);
            if (!lastRow && x == w - 1)
                last = t;
            if (lastRow || x == 0 || x == w - 1)
                continue;
            const long diff = v[r][x] - o;
            const long j =
                std::lround(std::nearbyint(static_cast<float>(diff) * (diff >= 0 ? pos : neg)));
            add(v[r][x + 1], j, 7);
            add(v[r + 1][x - 1], j, 3);
            add(v[r + 1][x], j, 5);
            add(v[r + 1][x + 1], j, 1);
        }
    }
    return out;
}

TEST(Screen, MatchesSlowScreenOnRandomImages) {
    TempDir dir;
    std::mt19937 random(4242);
    const NoisePattern pattern =
        PatternOf([&](int, int) { return static_cast<int>(random() & 255); });
    const std::string path = dir.File("pattern.bmp");
    WritePattern(path, pattern);
    const int densities[] = {-100, -37, 0, 25, 100};
    const int gains[] = {0, 1, 13, 50, 99, 100};
    for (int trial = 0; trial < 120; ++trial) {
        ProcessParameters p;
        p.edDensity = densities[random() % std::size(densities)];
        p.noiseGain = gains[random() % std::size(gains)];
        const StageArguments a = DeriveStageArguments(p);
        // Widths 1 and 2 have no diffusing pixel; sizes cross the pattern's 256 in one case.
        const int width = trial < 6 ? 1 + trial % 3 : 1 + static_cast<int>(random() % 70);
        const int height = trial == 7 ? 260 : 1 + static_cast<int>(random() % 30);
        const int wide = trial == 8 ? 300 : width;
        SCOPED_TRACE("trial " + std::to_string(trial) + ": " + std::to_string(wide) + "x" +
                     std::to_string(height) + " density " + std::to_string(p.edDensity) + " gain " +
                     std::to_string(p.noiseGain));
        const BitmapRecord in = RandomGray(wide, height, static_cast<std::uint32_t>(random()));
        BitmapRecord out;
        ASSERT_TRUE(Screen(in, out, a.screen, path));
        const bool noise = a.screen.noiseGain >= 0.01f;
        const BitmapRecord expected =
            SlowScreen(in, a.screen.factors.positive, a.screen.factors.negative,
                       noise ? &pattern : nullptr, a.screen.noiseGain);
        ASSERT_EQ(out.pixels, expected.pixels);
    }
}

// The textbook case: uniform 128 without noise. Row 0 (no incoming error):
// pixel 0 is only thresholded (255); pixel 1: 255, J = −127, right 128 − 55.5625 → 72, below
// 104, 88, 120; pixel 2: 72 → 0, J = 72, right 128 + 31.5 → 160, below 88 + 13.5 → 102,
// 120 + 22.5 → 142, 128 + 4.5 → 132; pixel 3 is only thresholded: 160 → 255.
// The last row is only thresholded at 127: 104, 102, 142, 132.
TEST(Screen, UniformMidGrayGivesTheClassicPattern) {
    const BitmapRecord in = GrayRecord(4, 2, [](int, int) { return 128; });
    BitmapRecord out;
    ASSERT_TRUE(Screen(in, out, {{1.0f, 1.0f}, 0.0f}, ""));
    EXPECT_EQ(Rows(out)[0], (std::vector<int>{255, 255, 0, 255}));
    EXPECT_EQ(Rows(out)[1], (std::vector<int>{0, 0, 255, 255}));
}

TEST(Screen, UniformMidGrayOnALargerImageIsHalfWhiteInTheInterior) {
    const BitmapRecord in = GrayRecord(64, 64, [](int, int) { return 128; });
    BitmapRecord out;
    ASSERT_TRUE(Screen(in, out, {{1.0f, 1.0f}, 0.0f}, ""));
    int white = 0;
    for (int r = 1; r < 63; ++r) {
        for (int x = 1; x < 63; ++x)
            white += out.Row(r)[x] == 255;
    }
    EXPECT_NEAR(white, 62 * 62 / 2, 62);
    // The first column never receives error from its left: it is white wherever its own value
    // stayed above 127.
    EXPECT_EQ(out.Row(0)[0], 255);
}

// The sum is rounded, not the product: 105 + 22.5 = 127.5 → 128 (white), where rounding the
// product first would give 105 + 22 = 127 (black); likewise 123 + 4.5.
TEST(Screen, NeighbourSumIsRoundedHalfToEven) {
    const int rows[2][3] = {{0, 72, 0}, {0, 105, 123}};
    const BitmapRecord in = GrayRecord(3, 2, [&](int x, int r) { return rows[r][x]; });
    BitmapRecord out;
    ASSERT_TRUE(Screen(in, out, {{1.0f, 1.0f}, 0.0f}, ""));
    EXPECT_EQ(Rows(out)[0], (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Rows(out)[1], (std::vector<int>{0, 255, 255}));
}

// The integer form of the neighbour update against the double-precision rule, for every
// neighbour value and every error the factors can produce (|J| ≤ 255 × 6).
TEST(SpreadError, EqualsTheDoublePrecisionRuleEverywhere) {
    for (const int k : {7, 3, 5, 1}) {
        for (int neighbour = 0; neighbour < 256; ++neighbour) {
            for (int j = -1600; j <= 1600; ++j) {
                const double sum =
                    static_cast<double>(neighbour) + static_cast<double>(j) * k / 16.0;
                const int expected = static_cast<int>(std::clamp(std::nearbyint(sum), 0.0, 255.0));
                ASSERT_EQ(SpreadError(neighbour, j, k), expected)
                    << neighbour << " + " << j << " x " << k << " / 16";
            }
        }
    }
}

struct DiffuseCase {
    const char* name;
    int density;
    int value;                  // working value of pixel 1 of a 3-wide row
    int neighbours;             // start value of the right neighbour and the three below
    std::vector<int> expected;  // right, lower-left, below, lower-right afterwards
};

void PrintTo(const DiffuseCase& c, std::ostream* os) {
    *os << c.name;
}

class DiffuseRowTest : public ::testing::TestWithParam<DiffuseCase> {};

TEST_P(DiffuseRowTest, SpreadsTheScaledError) {
    const DiffuseCase& c = GetParam();
    ProcessParameters p;
    p.edDensity = c.density;
    const StageArguments a = DeriveStageArguments(p);
    std::int32_t current[3] = {0, c.value, c.neighbours};
    std::int32_t below[3] = {c.neighbours, c.neighbours, c.neighbours};
    const std::int32_t thresholds[3] = {127, 127, 127};
    std::uint8_t out[3] = {};
    DiffuseRow(current, below, thresholds, 3, ErrorScale(a.screen.factors), out);
    EXPECT_EQ((std::vector<int>{current[2], below[0], below[1], below[2]}), c.expected);
    EXPECT_EQ(current[1], c.value) << "the pixel's own value is not changed";
}

INSTANTIATE_TEST_SUITE_P(
    Density, DiffuseRowTest,
    ::testing::Values(
        // Black output, error 20: J = 20 → 8.75, 3.75, 6.25, 1.25.
        DiffuseCase{"PlainBlack", 0, 20, 0, {9, 4, 6, 1}},
        // Density 100 multiplies black-output errors by 6: J = 120 → 52.5, 22.5, 37.5, 7.5.
        DiffuseCase{"Density100Black", 100, 20, 0, {52, 22, 38, 8}},
        // ... and white-output errors by 0.8: −55 × 0.8 = −44 → −19.25, −8.25, −13.75, −2.75.
        DiffuseCase{"Density100White", 100, 200, 128, {109, 120, 114, 125}},
        DiffuseCase{"PlainWhite", 0, 200, 128, {104, 118, 111, 125}},
        // Density −100 the reverse: black errors × 0.8 (J = 16), white errors × 6 (J = −330).
        DiffuseCase{"DensityMinus100Black", -100, 20, 0, {7, 3, 5, 1}},
        DiffuseCase{"DensityMinus100White", -100, 200, 128, {0, 66, 25, 107}},
        // J = round(0.8 × 7) = 6 before it is spread: 2.625 → 3 (5.6 unrounded would give 2.45).
        DiffuseCase{"ErrorRoundedFirst", -100, 7, 0, {3, 1, 2, 0}},
        // Clamping: a neighbour at 250 receiving +20.125 stays at 255.
        DiffuseCase{"ClampHigh", 0, 46, 250, {255, 255, 255, 253}},
        DiffuseCase{"ClampLow", 0, 130, 10, {0, 0, 0, 2}},
        // Densities far outside the panel's range (a parameter file may hold any value): the
        // scaled error is far beyond one pixel's range and every neighbour saturates.
        DiffuseCase{"HugeDensityBlack", 100000000, 100, 0, {255, 255, 255, 255}},
        DiffuseCase{"LargestDensityBlack", 2147483647, 100, 0, {255, 255, 255, 255}},
        DiffuseCase{"SmallestDensityWhite", -2147483647 - 1, 200, 128, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiffuseRow, FirstAndLastColumnOnlyThreshold) {
    std::int32_t current[4] = {128, 0, 0, 128};
    std::int32_t below[4] = {50, 50, 50, 50};
    const std::int32_t thresholds[4] = {127, 127, 127, 127};
    std::uint8_t out[4] = {};
    DiffuseRow(current, below, thresholds, 4, ErrorScale(DiffusionFactors{}), out);
    // Pixels 1 and 2 are 0 with error 0; the 128s at both ends must not push error anywhere.
    EXPECT_EQ((std::vector<int>(below, below + 4)), (std::vector<int>{50, 50, 50, 50}));
    EXPECT_EQ((std::vector<int>(out, out + 4)), (std::vector<int>{255, 0, 0, 255}));
}

struct ThresholdCase {
    const char* name;
    int noiseGain;
    std::vector<int> patternBytes;
    std::vector<int> expected;
};

void PrintTo(const ThresholdCase& c, std::ostream* os) {
    *os << c.name;
}

class NoiseThresholdTest : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(NoiseThresholdTest, FromPatternBytes) {
    const ThresholdCase& c = GetParam();
    ProcessParameters p;
    p.noiseGain = c.noiseGain;
    const float gain = DeriveStageArguments(p).screen.noiseGain;
    ASSERT_TRUE(ScreenUsesNoise(gain));
    const NoisePattern pattern = PatternOf([&](int x, int) {
        return x < static_cast<int>(c.patternBytes.size()) ? c.patternBytes[x] : 0;
    });
    const ScreenThresholds thresholds(pattern, gain);
    std::vector<std::int32_t> row(c.patternBytes.size());
    thresholds.FillRow(0, static_cast<int>(row.size()), row.data());
    EXPECT_EQ(std::vector<int>(row.begin(), row.end()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Gains, NoiseThresholdTest,
    ::testing::Values(
        // Gain 1: m = 128, o = 0, the pattern byte itself.
        ThresholdCase{"Full", 100, {0, 1, 127, 255}, {0, 1, 127, 255}},
        // Gain 0.5: m = o = 64; 64 + G/2 rounded half away from zero.
        ThresholdCase{"Half", 50, {0, 1, 3, 255}, {64, 65, 66, 192}},
        // noiseGain 1 is not below the limit: m = 1, o = 127, so 127 + (G ≥ 64).
        ThresholdCase{"OnePercent", 1, {0, 63, 64, 255}, {127, 127, 128, 129}},
        // A gain far outside 0..100 %: thresholds below every value or at the top.
        ThresholdCase{"LargestGain", 2147483647, {0, 255}, {-1, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenThresholds, TileThePatternAcrossAndDown) {
    const NoisePattern pattern = PatternOf([](int x, int r) { return (x + 3 * r) & 255; });
    const ScreenThresholds thresholds(pattern, 1.0f);
    std::vector<std::int32_t> row(600);
    thresholds.FillRow(257, 600, row.data());
    for (const int x : {0, 1, 255, 256, 300, 599}) {
        SCOPED_TRACE("x " + std::to_string(x));
        EXPECT_EQ(row[static_cast<std::size_t>(x)], (x % 256 + 3 * 1) & 255);
    }
}

TEST(Screen, NoiseBelowOnePercentNeverOpensThePattern) {
    TempDir dir;
    const std::string missing = dir.File("absent.bmp");
    ::testing::internal::CaptureStderr();
    const ScreenThresholds plain = LoadScreenThresholds(0.009f, missing);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(plain.Modulated());
    EXPECT_FALSE(ScreenUsesNoise(0.0f));
    EXPECT_FALSE(ScreenUsesNoise(0.0099f));

    // From 1 percent on the file is opened (and its absence reported on standard error).
    ::testing::internal::CaptureStderr();
    const ScreenThresholds tried = LoadScreenThresholds(0.01f, missing);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("FILE ERROR"), std::string::npos);
    EXPECT_FALSE(tried.Modulated());
}

TEST(Screen, UnusablePatternFallsBackToThePlainThreshold) {
    TempDir dir;
    const std::string bad = dir.File("bad.bmp");
    testing::WriteAll(bad, std::vector<std::uint8_t>(2000, 'B'));
    const BitmapRecord in = RandomGray(37, 23, 11);
    BitmapRecord plain;
    ASSERT_TRUE(Screen(in, plain, {{1.0f, 1.0f}, 0.0f}, ""));
    for (const std::string& path : {bad, dir.File("absent.bmp")}) {
        SCOPED_TRACE(path);
        BitmapRecord out;
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(Screen(in, out, {{1.0f, 1.0f}, 1.0f}, path));
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(out.pixels, plain.pixels);
    }
}

TEST(Screen, OneRowIsOnlyThresholdedAt127EvenWithNoise) {
    TempDir dir;
    const std::string path = dir.File("zeros.bmp");
    WritePattern(path, PatternOf([](int, int) { return 0; }));  // thresholds 0 if used
    const int values[6] = {127, 128, 10, 0, 255, 127};
    const BitmapRecord in = GrayRecord(6, 1, [&](int x, int) { return values[x]; });
    BitmapRecord out;
    ASSERT_TRUE(Screen(in, out, {{1.0f, 1.0f}, 1.0f}, path));
    EXPECT_EQ(Rows(out)[0], (std::vector<int>{0, 255, 0, 0, 255, 0}));
}

// With noise the last row uses the threshold of the last pixel of the row before, not its
// own pattern row.
TEST(Screen, LastRowUsesTheLastThresholdOfTheRowBefore) {
    TempDir dir;
    const std::string path = dir.File("pattern.bmp");
    WritePattern(path, PatternOf([](int x, int r) { return r == 0 ? (x == 3 ? 200 : 5) : 0; }));
    // Row 0 is black with no error, so the last row keeps its values.
    const int rows[2][4] = {{0, 0, 0, 0}, {150, 199, 201, 250}};
    const BitmapRecord in = GrayRecord(4, 2, [&](int x, int r) { return rows[r][x]; });
    BitmapRecord out;
    ASSERT_TRUE(Screen(in, out, {{1.0f, 1.0f}, 1.0f}, path));
    EXPECT_EQ(Rows(out)[0], (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Rows(out)[1], (std::vector<int>{0, 0, 255, 255}));
}

TEST(Screen, OutputHasTheInputLayoutAndOnlyBlackAndWhite) {
    const BitmapRecord in = RandomGray(13, 9, 8);
    BitmapRecord out;
    ASSERT_TRUE(Screen(in, out, {{6.0f, 0.8f}, 0.0f}, ""));
    EXPECT_EQ(out.stride, in.stride);
    EXPECT_EQ(out.BitsPerPixel(), 8);
    for (int r = 0; r < 9; ++r) {
        for (int x = 0; x < 13; ++x)
            ASSERT_TRUE(out.Row(r)[x] == 0 || out.Row(r)[x] == 255);
        for (int x = 13; x < 16; ++x)
            ASSERT_EQ(out.Row(r)[x], 0) << "padding";
    }
    BitmapRecord bits;
    ASSERT_TRUE(bits.Init(8, 8, 1, 96, 96));
    ASSERT_TRUE(bits.AllocatePixels());
    EXPECT_FALSE(Screen(bits, out, {{1.0f, 1.0f}, 0.0f}, ""));
}

}  // namespace
}  // namespace halvorn
