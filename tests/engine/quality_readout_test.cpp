#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/bitmap_record.h"
#include "engine/lab_colour.h"
#include "engine/memory_pipeline.h"
#include "engine/quality_readout.h"
#include "engine/tone_wedge.h"
#include "pipeline_fixture.h"

namespace halvorn {
namespace {

TEST(LabColour, KnownColoursAndTheirWayBack) {
    const Lab white = SrgbBytesToLab(255, 255, 255);
    EXPECT_NEAR(white.L, 100.0, 1e-6);
    EXPECT_NEAR(white.a, 0.0, 1e-3);
    EXPECT_NEAR(white.b, 0.0, 1e-3);
    EXPECT_NEAR(SrgbBytesToLab(0, 0, 0).L, 0.0, 1e-9);
    EXPECT_NEAR(SrgbBytesToLab(119, 119, 119).L, 50.0, 0.3);
    const Lab red = SrgbBytesToLab(255, 0, 0);
    EXPECT_NEAR(red.L, 53.24, 0.05);
    EXPECT_NEAR(red.a, 80.09, 0.05);
    EXPECT_NEAR(red.b, 67.20, 0.05);
    for (const Lab lab : {Lab{30, 10, -20}, Lab{75, -5, 40}, Lab{5, 0, 0}}) {
        const Lab back = LinearRgbToLab(LabToLinearRgb(lab));
        EXPECT_NEAR(DeltaE(back, lab), 0.0, 1e-9) << lab.L;
    }
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(LinearToSrgbByte(SrgbByteToLinear()[static_cast<std::size_t>(v)]), v);
}

TEST(QualityReadout, TonesAreStepsThatDifferFromTheStepBefore) {
    struct Row {
        std::vector<double> lightness;
        int tones;
    };
    const Row rows[] = {
        {{}, 0},
        {{80}, 1},
        {{80, 70, 60, 50}, 4},
        {{80, 79, 78, 77, 60}, 2},  // steps of 1: one tone, then a jump
        {{80, 78, 76.5, 74.5}, 3},  // 2 counts, 1.5 does not
        {{20, 30, 40, 39, 50}, 4},  // a step back of 1 is not told apart
    };
    for (const Row& r : rows)
        EXPECT_EQ(DistinguishableTones(r.lightness), r.tones);
}

TEST(QualityReadout, LightnessBetweenAndBeyondTheWedgeSteps) {
    const WedgeLightness wedge{{255, 0, 128}, {80.0, 20.0, 40.0}};
    EXPECT_DOUBLE_EQ(*InterpolateLightness(wedge, 64.0), 30.0);
    EXPECT_DOUBLE_EQ(*InterpolateLightness(wedge, 255.0), 80.0);
    EXPECT_DOUBLE_EQ(*InterpolateLightness(wedge, 300.0), 80.0);
    EXPECT_DOUBLE_EQ(*InterpolateLightness(wedge, -5.0), 20.0);
    EXPECT_FALSE(InterpolateLightness(WedgeLightness{}, 10.0).has_value());
}

TEST(QualityReadout, TheViewingBlurAndHowItIsSampled) {
    EXPECT_NEAR(ViewingBlurSigma(500.0), 3.436, 0.002);
    EXPECT_NEAR(ViewingBlurSigma(96.0), 0.6597, 0.001);
    const BlurSampling fine = PlanBlurSampling(3.436, 1000, 1000);
    EXPECT_EQ(fine.step, 2);
    EXPECT_NEAR(fine.sigma * fine.sigma * 4.0 + (4.0 - 1.0) / 12.0, 3.436 * 3.436, 1e-9);
    const BlurSampling capped = PlanBlurSampling(3.436, 10000, 10000, 4.0e6);
    EXPECT_EQ(capped.step, 5);
    EXPECT_EQ(PlanBlurSampling(0.5, 100, 100).step, 1);
}

TEST(QualityReadout, TheBlurKeepsFlatPlanesAndTheMean) {
    FloatPlane plane{37, 23, std::vector<float>(37 * 23, 42.0f)};
    GaussianBlur(plane, 2.0);
    for (const float v : plane.values)
        EXPECT_NEAR(v, 42.0f, 1e-4f);
    FloatPlane dot{41, 41, std::vector<float>(41 * 41, 0.0f)};
    dot.Row(20)[20] = 1.0f;
    GaussianBlur(dot, 3.0);
    double sum = 0.0;
    for (const float v : dot.values)
        sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-5);
    EXPECT_NEAR(dot.Row(20)[20], 1.0 / (2.0 * M_PI * 9.0), 2e-3);
}

/// A simulated image that shows every grey exactly as the mapping wants it (a grey surface).
std::vector<std::uint8_t> FaithfulSimulation(const std::vector<std::uint8_t>& gray, int w, int h,
                                             double blackL, double whiteL) {
    const std::size_t stride = BmpStride(static_cast<std::uint32_t>(w), 24);
    std::vector<std::uint8_t> sim(stride * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double l = LightnessOfLuminance(SrgbToLinear(gray[y * w + x] / 255.0));
            const std::uint8_t v =
                LinearToSrgbByte(LuminanceOfLightness(blackL + (whiteL - blackL) * l / 100.0));
            std::fill_n(sim.data() + y * stride + 3 * x, 3, v);
        }
    }
    return sim;
}

TEST(QualityReadout, AFaithfulEngravingHasNoToneErrorAndFullSimilarity) {
    const int w = 120, h = 90;
    std::vector<std::uint8_t> gray(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            gray[y * w + x] = static_cast<std::uint8_t>((x * 2 + y) % 256);
    const auto sim = FaithfulSimulation(gray, w, h, 25.0, 85.0);
    const auto c = CompareWithGrayscale(gray, sim, BmpStride(w, 24), w, h, 300.0, 25.0, 85.0);
    ASSERT_TRUE(c.has_value());
    EXPECT_LT(c->meanDeltaL, 0.3);
    EXPECT_LT(c->largestDeltaL, 1.0);
    EXPECT_GT(c->similarity, 0.995);
    EXPECT_FALSE(CompareWithGrayscale(gray, sim, BmpStride(w, 24), w, h + 1, 300.0, 25.0, 85.0));
}

TEST(QualityReadout, CoarseDotsLookWorseThanFineOnes) {
    // A mid grey engraved as a checkerboard of solid and unburned dots: from 30 cm the dots of a
    // 500 dpi engraving merge into the grey, those of a 60 dpi one do not.
    const int w = 96, h = 96;
    const std::vector<std::uint8_t> gray(w * h, 160);
    const std::size_t stride = BmpStride(w, 24);
    std::vector<std::uint8_t> sim(stride * h);
    const double target = 25.0 + 60.0 * LightnessOfLuminance(SrgbToLinear(160 / 255.0)) / 100.0;
    const double y = LuminanceOfLightness(target);
    const double darkY = LuminanceOfLightness(25.0), lightY = LuminanceOfLightness(85.0);
    const double share = (y - darkY) / (lightY - darkY);  // of the dots left unburned
    std::mt19937 random(7);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x)
            std::fill_n(
                sim.data() + r * stride + 3 * x, 3,
                LinearToSrgbByte(std::uniform_real_distribution<>(0, 1)(random) < share ? lightY
                                                                                        : darkY));
    const auto fine = CompareWithGrayscale(gray, sim, stride, w, h, 500.0, 25.0, 85.0);
    const auto coarse = CompareWithGrayscale(gray, sim, stride, w, h, 60.0, 25.0, 85.0);
    ASSERT_TRUE(fine && coarse);
    EXPECT_LT(fine->meanDeltaL, 0.5 * coarse->meanDeltaL);
    EXPECT_GT(fine->similarity, coarse->similarity);
}

TEST(QualityReadout, OfAPipelineRunFromASimulatedOrAMeasuredWedge) {
    testing::TempDir dir;
    PipelineSettings s = testing::SettingsIn(dir);
    s.params.screenEnabled = 1;
    s.params.thresholdEnabled = 1;
    s.params.simulationEnabled = 1;
    s.params.markModel = 1;
    s.params.responseCount = 3;
    s.params.responseTable = {250.0f, 100.0f, 150.0f};  // a dot of darkness 1.5 at full power
    s.params.spotTable[0] = 1.0f;
    s.materialImageType = 1;  // a plain white surface
    const int w = 160, h = 120;
    std::vector<std::uint8_t> gray(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            gray[y * w + x] = static_cast<std::uint8_t>(x * 255 / (w - 1));
    MemoryPipelineOutput out;
    RunMemoryPipeline(s, ResolutionSource{w, h, s.params.imageDpiX}, gray, out, {});
    ASSERT_FALSE(out.simulated.empty());
    const std::size_t stride = BmpStride(w, 24);
    const auto simulated = ComputeQualityReadout(s, gray, out.simulated, stride, w, h);
    ASSERT_TRUE(simulated.has_value());
    EXPECT_FALSE(simulated->tonesFromCalibration);
    EXPECT_EQ(simulated->wedgeSteps, 16);
    EXPECT_GE(simulated->distinguishableTones, 8);
    EXPECT_NEAR(simulated->whiteLightness, 100.0, 0.01);
    EXPECT_LT(simulated->blackLightness, 30.0);
    EXPECT_GT(simulated->tone.similarity, 0.0);
    EXPECT_LE(simulated->tone.similarity, 1.0);
    EXPECT_NEAR(simulated->tone.sigmaPixels, ViewingBlurSigma(300.0), 1e-12);
    // A measured wedge whose darks all burned alike tells fewer tones.
    const WedgeLightness measured{{0, 85, 170, 255}, {30.0, 30.5, 60.0, 95.0}};
    const auto calibrated = ComputeQualityReadout(s, gray, out.simulated, stride, w, h, &measured);
    ASSERT_TRUE(calibrated.has_value());
    EXPECT_TRUE(calibrated->tonesFromCalibration);
    EXPECT_LT(calibrated->distinguishableTones, 16);
    EXPECT_DOUBLE_EQ(calibrated->tone.meanDeltaL, simulated->tone.meanDeltaL);
    // Without a simulation there is no readout.
    s.params.screenEnabled = s.params.thresholdEnabled = 0;
    EXPECT_FALSE(ComputeQualityReadout(s, gray, out.simulated, stride, w, h).has_value());
}

TEST(ToneWedge, GreysFromWhiteToBlack) {
    const std::vector<int> greys = WedgeGreys();
    ASSERT_EQ(greys.size(), 16u);
    for (std::size_t k = 0; k < greys.size(); ++k)
        EXPECT_EQ(greys[k], 255 - 17 * static_cast<int>(k));
    EXPECT_EQ(WedgeGreys(11)[5], 128);  // 127.5 rounded away from zero
    EXPECT_TRUE(WedgeGreys(1).empty());
}

}  // namespace
}  // namespace halvorn
