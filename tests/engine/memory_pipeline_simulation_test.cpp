#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <vector>

#include "engine/memory_pipeline.h"
#include "engine/simulation.h"
#include "engine/surface_picture.h"
#include "engine/threshold.h"
#include "simulation_fixtures.h"

namespace halvorn {
namespace {

namespace fs = std::filesystem;

class PipelineSimulationTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 37;
    static constexpr int kHeight = 21;

    void SetUp() override {
        fs::create_directories(dir.Path() / "app" / "MATERIAL");
        fs::create_directories(dir.Path() / "data" / "TEMP");
        settings.appFolder = (dir.Path() / "app").string() + "/";
        settings.dataFolder = (dir.Path() / "data").string() + "/";
        settings.materialPicture = "wood.bmp";
        testing::WriteTestPicture(settings.appFolder + "MATERIAL/wood.bmp");
        testing::WriteNoisePattern(settings.NoisePatternPath(),
                                   [](int x, int r) { return std::uint8_t(x * 3 + r * 11); });
        ProcessParameters& p = settings.params;
        p.edgesEnabled = 0;
        p.screenEnabled = 0;
        p.thresholdEnabled = 1;
        p.thresholdLevel = 127;
        p.simulationEnabled = 1;
        p.powerPercent = 70;
        p.responseTable[0] = 250;
        p.spotTable[0] = 1;
        p.markModel = 1;
        p.surfaceColour = {80, 120, 160, 30, 30, 30};
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                gray.push_back(std::uint8_t((x * 29 + y * 53) % 256));
        }
    }

    MemoryPipelineOutput Run(std::vector<int>* reports = nullptr) const {
        MemoryPipelineOutput out;
        RunMemoryPipeline(settings, ResolutionSource{kWidth, kHeight, 300.7f}, gray, out,
                          [&](int p) {
                              if (reports)
                                  reports->push_back(p);
                          });
        return out;
    }

    testing::TempDir dir;
    PipelineSettings settings;
    std::vector<std::uint8_t> gray;
};

TEST_F(PipelineSimulationTest, SimulatesTheThresholdedImageTopRowFirst) {
    std::vector<int> reports;
    const MemoryPipelineOutput out = Run(&reports);
    EXPECT_EQ(reports, (std::vector<int>{33, 66, 100}));
    const std::size_t stride = BmpStride(kWidth, 24);
    ASSERT_EQ(out.simulated.size(), stride * kHeight);

    // The same stage run by hand on the thresholded image.
    BitmapRecord grayRecord;
    ASSERT_TRUE(grayRecord.Init(kWidth, kHeight, 8, 300, 300));
    ASSERT_TRUE(grayRecord.AllocatePixels());
    for (int i = 0; i < kHeight; ++i) {
        std::copy_n(gray.begin() + i * kWidth, kWidth, grayRecord.Row(kHeight - 1 - i));
    }
    BitmapRecord engraved, simulated;
    ASSERT_TRUE(Threshold(grayRecord, {.level = 127}, engraved));
    ASSERT_TRUE(Simulate(
        engraved, settings.params,
        SurfaceSources{settings.MaterialImagePath(), settings.NoisePatternPath(), 0, std::nullopt},
        simulated));
    for (int i = 0; i < kHeight; ++i) {
        SCOPED_TRACE(i);
        const std::uint8_t* row = out.simulated.data() + i * stride;
        ASSERT_TRUE(std::equal(row, row + stride, simulated.Row(kHeight - 1 - i)));
    }
}

TEST_F(PipelineSimulationTest, AnOutputUsedAgainHoldsWhatAFreshOneWould) {
    // A session hands the same output to every run: what an earlier run left in it must not
    // show, neither in the pixels nor in the row padding, whatever the new size.
    MemoryPipelineOutput reused;
    const auto run = [&](int width, int height) {
        std::vector<std::uint8_t> pixels;
        for (int i = 0; i < width * height; ++i)
            pixels.push_back(std::uint8_t((i * 37 + width) % 256));
        const ResolutionSource source{width, height, 300.7f};
        RunMemoryPipeline(settings, source, pixels, reused, {});
        MemoryPipelineOutput fresh;
        RunMemoryPipeline(settings, source, pixels, fresh, {});
        EXPECT_EQ(reused.width, fresh.width);
        EXPECT_EQ(reused.height, fresh.height);
        EXPECT_EQ(reused.engraved, fresh.engraved);
        EXPECT_EQ(reused.simulated, fresh.simulated);
    };
    // 36 × 28 and 37 × 27 simulate to 108 × 28 and 112 × 27 bytes, the same buffer size: the
    // first has no row padding, the second a byte of it in each row. 40 × 27 and 37 × 27 do
    // the same to the engraved rows (40 bytes a row, 3 of them padding in the second).
    ASSERT_EQ(BmpStride(36, 24) * 28, BmpStride(37, 24) * 27);
    run(36, 28);
    run(37, 27);
    run(40, 27);
    run(37, 27);
    run(kWidth, kHeight);
    // A run without the simulation leaves none, and a run that cannot start leaves nothing.
    settings.params.simulationEnabled = 0;
    run(kWidth, kHeight);
    EXPECT_TRUE(reused.simulated.empty());
    settings.params.simulationEnabled = 1;
    run(kWidth, kHeight);
    EXPECT_FALSE(reused.simulated.empty());
    RunMemoryPipeline(settings, ResolutionSource{kWidth, kHeight, 300.7f}, {}, reused, {});
    EXPECT_TRUE(reused.simulated.empty());
    EXPECT_TRUE(reused.engraved.empty());
}

TEST_F(PipelineSimulationTest, StagesThatLeaveNoSimulatedImage) {
    struct Case {
        const char* name;
        int simulation;
        int threshold;
        std::vector<int> reports;
    };
    const Case cases[] = {
        {"SimulationOff", 0, 1, {50, 100}},
        {"NothingToSimulate", 1, 0, {50}},  // counted, but nothing runs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.params.simulationEnabled = c.simulation;
        settings.params.thresholdEnabled = c.threshold;
        std::vector<int> reports;
        const MemoryPipelineOutput out = Run(&reports);
        EXPECT_TRUE(out.simulated.empty());
        EXPECT_EQ(reports, c.reports);
    }
}

TEST_F(PipelineSimulationTest, ReversePolarityChangesOnlyTheSimulation) {
    const MemoryPipelineOutput positive = Run();
    settings.params.polarity = 1;
    const MemoryPipelineOutput reverse = Run();
    EXPECT_EQ(positive.engraved, reverse.engraved);
    EXPECT_NE(positive.simulated, reverse.simulated);
}

TEST_F(PipelineSimulationTest, GeneratedSurfaceRepeatsUnderTheSameSeed) {
    settings.params.surfaceSource = 1;
    settings.surfaceSeed = 17;
    const MemoryPipelineOutput a = Run();
    const MemoryPipelineOutput b = Run();
    settings.surfaceSeed = 1700;
    const MemoryPipelineOutput c = Run();
    ASSERT_FALSE(a.simulated.empty());
    EXPECT_EQ(a.simulated, b.simulated);
    EXPECT_NE(a.simulated, c.simulated);
}

TEST_F(PipelineSimulationTest, RecolouredPictureIsUsedForTheRunAndThenRemoved) {
    settings.params.powerPercent = 0;  // the surface alone
    const MemoryPipelineOutput plain = Run();
    PipelineSettings copy = settings;
    copy.materialColour = "B:0.1,C:0,R:0,G:0,BL:0";
    MemoryPipelineOutput adjusted;
    {
        const AdjustedPictureFile file = PrepareAdjustedMaterialPicture(copy);
        ASSERT_FALSE(file.Empty());
        RunMemoryPipeline(copy, ResolutionSource{kWidth, kHeight, 300}, gray, adjusted, {});
    }
    EXPECT_TRUE(fs::is_empty(settings.TempFolderPath()));
    ASSERT_EQ(adjusted.simulated.size(), plain.simulated.size());
    // Brightness 0.1 adds 25.5 to every channel (truncated, clamped at 255).
    for (std::size_t i : {0u, 1u, 2u, 100u, 301u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(adjusted.simulated[i], std::min(255, plain.simulated[i] + 25));
    }
}

TEST_F(PipelineSimulationTest, MissingPictureStillGivesASimulation) {
    settings.materialPicture = "missing.bmp";
    settings.params.powerPercent = 0;
    const MemoryPipelineOutput out = Run();
    ASSERT_EQ(out.simulated.size(), BmpStride(kWidth, 24) * kHeight);
    EXPECT_EQ(out.simulated[0], 128);
    EXPECT_EQ(out.simulated[3 * kWidth - 1], 128);
}

}  // namespace
}  // namespace halvorn
