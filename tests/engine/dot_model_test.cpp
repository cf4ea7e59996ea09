#include "engine/dot_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace halvorn {
namespace {

/// A machine and material whose dot is clearly visible: D ≈ 0.8, 5 × 5 weights.
ProcessParameters Strong() {
    ProcessParameters p;
    p.powerPercent = 100;
    p.speedPercent = 100;
    p.laserWatts = 40;
    p.maxSpeed = 20;
    p.responseCount = 1;
    p.responseTable[0] = 200;
    p.spotTable[0] = 1;
    p.spotSize = 0.004f;
    p.refSpotSize = 0.004f;
    p.machineDpi = 300;
    p.imageDpiX = 300;
    p.markModel = 1;
    return p;
}

bool AllUnchanged(const DotWeights& w) {
    for (const auto& row : w) {
        for (int v : row) {
            if (v != 128)
                return false;
        }
    }
    return true;
}

// Expected values worked out independently from the rules (single-precision energy and
// response, then double precision), for two configurations that use every adjustment.
struct GoldenCase {
    const char* name;
    ProcessParameters params;
    Bgr average;
    double darkness;
    double sigmaH;
    double sigmaV;
    DotWeights weights;
    int reach;
};

ProcessParameters ColourMarkMismatchedDpi() {
    ProcessParameters p;
    p.powerPercent = 60;
    p.speedPercent = 80;
    p.laserWatts = 40;
    p.maxSpeed = 20;
    p.responseCount = 5;
    p.responseTable = {2000, 20, 1.0f, 80, 3.0f};
    p.refWatts = 40;
    p.refMaxSpeed = 20;
    p.refSpeedPercent = 100;
    p.spotTable[0] = 1.2f;
    p.spotSize = 0.005f;
    p.refSpotSize = 0.004f;
    p.markModel = 2;
    p.markColours[0] = {60, 40, 20};
    p.machineDpi = 600;
    p.imageDpiX = 254;
    return p;
}

ProcessParameters DarkeningStretched() {
    ProcessParameters p;
    p.powerPercent = 100;
    p.speedPercent = 50;
    p.laserWatts = 30;
    p.maxSpeed = 25;
    p.responseCount = 1;
    p.responseTable[0] = 180;
    p.spotTable[0] = 0.9f;
    p.spotSize = 0.004f;
    p.refSpotSize = 0.004f;
    p.markModel = 1;
    p.machineDpi = 300;
    p.imageDpiX = 300;
    p.spotStretchH = -1;
    p.spotStretchV = 2;
    return p;
}

class DotModelGoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(DotModelGoldenTest, MatchesTheWorkedValues) {
    const GoldenCase& c = GetParam();
    const DotModel m = ComputeDotModel(c.params, c.average);
    EXPECT_NEAR(m.darkness, c.darkness, 1e-12);
    EXPECT_NEAR(m.sigmaH, c.sigmaH, 1e-12);
    EXPECT_NEAR(m.sigmaV, c.sigmaV, 1e-12);
    EXPECT_EQ(m.weights, c.weights);
    EXPECT_EQ(m.reach, c.reach);
}

INSTANTIATE_TEST_SUITE_P(Configurations, DotModelGoldenTest,
                         ::testing::Values(GoldenCase{"ColourMarkMismatchedDpi",
                                                      ColourMarkMismatchedDpi(),
                                                      {100, 150, 200},
                                                      0.6433651095616163,
                                                      0.878196865950215,
                                                      1.140141230706648,
                                                      {{{127, 119, 110, 119, 127},
                                                        {124, 99, 72, 99, 124},
                                                        {122, 85, 46, 85, 122},
                                                        {124, 99, 72, 99, 124},
                                                        {127, 119, 110, 119, 127}}},
                                                      2},
                                           GoldenCase{"DarkeningStretched",
                                                      DarkeningStretched(),
                                                      {0, 0, 0},
                                                      0.06769029037678032,
                                                      -2.9794564118872433,
                                                      4.797591200818027,
                                                      {{{122, 120, 120, 120, 122},
                                                        {121, 120, 120, 120, 121},
                                                        {121, 120, 119, 120, 121},
                                                        {121, 120, 120, 120, 121},
                                                        {122, 120, 120, 120, 122}}},
                                                      2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ComputeDotModel, NoEnergyLeavesEveryPixel) {
    ProcessParameters p = Strong();
    p.powerPercent = 0;
    const DotModel m = ComputeDotModel(p, {});
    EXPECT_EQ(m.darkness, 0.0);
    EXPECT_TRUE(AllUnchanged(m.weights));
    EXPECT_EQ(m.reach, 1);
}

TEST(ComputeDotModel, DegenerateSpotsGiveNoEffectInsteadOfUndefinedWeights) {
    struct Case {
        const char* name;
        void (*change)(ProcessParameters&);
    };
    const Case cases[] = {
        {"ZeroSpotSize",
         [](ProcessParameters& p) {
             p.spotSize = 0;
             p.refSpotSize = 0;
         }},
        {"ZeroSpotSizeAgainstReference", [](ProcessParameters& p) { p.spotSize = 0; }},
        {"ZeroSpotGrowth", [](ProcessParameters& p) { p.spotTable[0] = 0; }},
        {"NotANumberResponse",
         [](ProcessParameters& p) {
             p.responseTable[0] = std::numeric_limits<float>::quiet_NaN();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessParameters p = Strong();
        c.change(p);
        const DotModel m = ComputeDotModel(p, {});
        EXPECT_TRUE(AllUnchanged(m.weights));
        EXPECT_EQ(m.reach, 1);
    }
}

TEST(ComputeDotModel, InfiniteDarknessMarksFully) {
    ProcessParameters p = Strong();
    p.imageDpiX = 0;  // D = +∞: every weight whose falloff is not 0 clamps to 0
    const DotModel m = ComputeDotModel(p, {});
    EXPECT_EQ(m.weights[2][2], 0);
    EXPECT_EQ(m.weights[0][0], 0);
    EXPECT_EQ(m.reach, 2);
}

TEST(ComputeDotModel, StrongDotReachesTwoAndDarkensTheCentreMost) {
    const DotModel m = ComputeDotModel(Strong(), {});
    EXPECT_EQ(m.reach, 2);
    int smallest = 128;
    for (const auto& row : m.weights) {
        for (int v : row)
            smallest = std::min(smallest, v);
    }
    EXPECT_EQ(m.weights[2][2], smallest);
    EXPECT_LT(m.weights[2][2], 40);
    EXPECT_EQ(m.weights[0][1], m.weights[4][3]);  // symmetric
}

TEST(ComputeDotModel, SmallSpotReducesToThreeByThree) {
    ProcessParameters p = Strong();
    p.spotSize = 0.002f;
    p.refSpotSize = 0.002f;
    const DotModel m = ComputeDotModel(p, {});
    EXPECT_EQ(m.reach, 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m.weights[0][static_cast<std::size_t>(i)], 128);
        EXPECT_EQ(m.weights[4][static_cast<std::size_t>(i)], 128);
        EXPECT_EQ(m.weights[static_cast<std::size_t>(i)][0], 128);
        EXPECT_EQ(m.weights[static_cast<std::size_t>(i)][4], 128);
    }
    EXPECT_LT(m.weights[2][2], 128);
}

TEST(ComputeDotModel, CoarserImageThanMachineGrowsTheVerticalSpread) {
    ProcessParameters p = Strong();
    const DotModel same = ComputeDotModel(p, {});
    p.machineDpi = 600;  // grow = (600 − 300) ÷ 300 × 0.5 ÷ 600
    const DotModel grown = ComputeDotModel(p, {});
    p.machineDpi = 150;  // negative growth: only the resolution ratio acts
    const DotModel finer = ComputeDotModel(p, {});

    EXPECT_GT(grown.sigmaV, same.sigmaV);
    EXPECT_EQ(finer.sigmaV, same.sigmaV);
    EXPECT_EQ(finer.sigmaH, same.sigmaH);
    EXPECT_DOUBLE_EQ(finer.darkness, same.darkness * 0.5);
    // Twice the darkness for the resolution, less what the wider spot spreads out.
    EXPECT_LT(grown.darkness, same.darkness * 2.0);
    EXPECT_GT(grown.darkness, same.darkness);
}

TEST(ComputeDotModel, NegativeDarknessBrightensAndStaysBounded) {
    ProcessParameters p = Strong();
    p.responseTable[0] = -200;
    DotModel m = ComputeDotModel(p, {});
    EXPECT_GT(m.weights[2][2], 128);
    p.responseTable[0] = -1e30f;
    m = ComputeDotModel(p, {});
    EXPECT_EQ(m.weights[2][2], kMaxDotWeight);
}

TEST(WeightsForDarkness, ClampsBelowAndRoundsHalfToEven) {
    DotModel m;
    m.falloffH = {0.0, 0.5, 1.0, 0.5, 0.0};
    m.falloffV = {0.0, 0.5, 1.0, 0.5, 0.0};
    struct Case {
        double darkness;
        int centre;  // (1 − D) × 128
        int edge;    // (1 − 0.5 × D × 0.5) × 128
    };
    const Case cases[] = {
        {0.0, 128, 128},
        {1.0, 0, 96},
        {2.0, 0, 64},
        {127.0 / 256.0, 64, 112},  // centre 64.5 → 64, edge 112.125
        {125.0 / 256.0, 66, 112},  // centre 65.5 → 66
        {8.0, 0, 0},               // centre −896 and edge −128, both clamped to 0
        {-0.5, 192, 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.darkness);
        const DotWeights w = WeightsForDarkness(m, c.darkness);
        EXPECT_EQ(w[2][2], c.centre);
        EXPECT_EQ(w[1][1], c.edge);
        EXPECT_EQ(w[0][2], 128);
    }
}

TEST(SpotSizeFactor, InterpolatesTheTable) {
    struct Case {
        double h;
        double want;
    };
    const Case cases[] = {
        {-3.0, 1.821},
        {0.0, 1.821},
        {0.1, 1.821},
        {0.15, (1.821 + 1.570) / 2},
        {0.5, 1.167},
        {0.55, (1.167 + 1.118) / 2},
        {0.95, (1.052 + 1.042) / 2},
        {1.0, 1.042},
        {1.2, 1.022},  // the last segment continued
        {1.5, 1.0},    // 0.992 raised to 1
        {std::nan(""), 1.821},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        EXPECT_NEAR(SpotSizeFactor(c.h), c.want, 1e-12);
    }
}

TEST(DotMarkSum, PlainOrColourWeighted) {
    // With huge spreads every G is 1: 25 for darkening, 25 × |mark| for a coloured mark.
    EXPECT_NEAR(DotMarkSum(1e9, 1e9, 1, 50, 80), 25.0, 1e-9);
    EXPECT_NEAR(DotMarkSum(1e9, 1e9, 2, 50, 80), 25.0 * 50, 1e-6);
    // With tiny spreads only the centre counts: 1, or |mark| + 24 × |average|.
    EXPECT_NEAR(DotMarkSum(1e-3, 1e-3, 1, 50, 80), 1.0, 1e-12);
    EXPECT_NEAR(DotMarkSum(1e-3, 1e-3, 7, 50, 80), 50 + 24 * 80.0, 1e-9);
}

}  // namespace
}  // namespace halvorn
