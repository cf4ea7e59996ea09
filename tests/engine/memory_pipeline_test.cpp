#include "engine/memory_pipeline.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/bitmap_record.h"
#include "engine/pipeline_input.h"

namespace halvorn {
namespace {

struct PipelineRun {
    MemoryPipelineOutput output;
    std::vector<int> reports;
};

PipelineRun RunOn(const ProcessParameters& params, int width, int height,
                  const std::vector<std::uint8_t>& gray, float dpi = 300) {
    PipelineSettings settings;
    settings.params = params;
    PipelineRun run;
    RunMemoryPipeline(settings, ResolutionSource{width, height, dpi}, gray, run.output,
                      [&](int p) { run.reports.push_back(p); });
    return run;
}

std::vector<std::uint8_t> Ramp(int width, int height) {
    std::vector<std::uint8_t> g(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            g[static_cast<std::size_t>(y * width + x)] = std::uint8_t(x * 255 / (width - 1));
    }
    return g;
}

ProcessParameters Only(bool threshold) {
    ProcessParameters p;
    p.edgesEnabled = 0;
    p.screenEnabled = 0;
    p.thresholdEnabled = threshold ? 1 : 0;
    p.simulationEnabled = 0;
    p.thresholdLevel = 127;
    return p;
}

TEST(RunMemoryPipeline, ThresholdOnlyReports50And100AndRowsTopDown) {
    const int width = 6, height = 3;
    auto gray = Ramp(width, height);
    gray[0] = 255;  // top-left pixel white, the rest of the top row as the ramp
    gray[static_cast<std::size_t>(width * (height - 1))] = 255;
    gray[static_cast<std::size_t>(width * (height - 1)) + 5] = 0;  // bottom-right black
    const PipelineRun run = RunOn(Only(true), width, height, gray);
    EXPECT_EQ(run.reports, (std::vector<int>{50, 100}));
    ASSERT_EQ(run.output.engraved.size(), 8u * height);  // (6 + 3) & ~3 = 8 bytes a row
    EXPECT_EQ(run.output.engraved[0], 255);
    EXPECT_EQ(run.output.engraved[1], 0);  // 51 ≤ 127
    EXPECT_EQ(run.output.engraved[5], 255);
    const std::size_t last = 8u * (height - 1);
    EXPECT_EQ(run.output.engraved[last + 0], 255);
    EXPECT_EQ(run.output.engraved[last + 5], 0);
    EXPECT_TRUE(run.output.simulated.empty());
}

TEST(RunMemoryPipeline, NothingEnabledGivesNoImagesAndReports100) {
    const PipelineRun run = RunOn(Only(false), 4, 4, Ramp(4, 4));
    EXPECT_TRUE(run.output.engraved.empty());
    EXPECT_TRUE(run.output.simulated.empty());
    EXPECT_EQ(run.reports, (std::vector<int>{100}));
}

TEST(RunMemoryPipeline, SkippedEdgesStillCount) {
    ProcessParameters p = Only(true);
    p.edgesEnabled = 1;
    p.edgeExtent = 1;  // n = 3
    p.edgeStrength = 0;
    const PipelineRun run = RunOn(p, 4, 4, Ramp(4, 4));
    EXPECT_EQ(run.reports, (std::vector<int>{33, 66}));
}

TEST(RunMemoryPipeline, MissingInputDoesNothing) {
    const PipelineRun empty = RunOn(Only(true), 4, 4, {});
    EXPECT_TRUE(empty.reports.empty());
    EXPECT_TRUE(empty.output.engraved.empty());
    const PipelineRun zero = RunOn(Only(true), 0, 4, Ramp(4, 4));
    EXPECT_TRUE(zero.reports.empty());
    const PipelineRun tooShort = RunOn(Only(true), 4, 4, std::vector<std::uint8_t>(15, 0));
    EXPECT_TRUE(tooShort.output.engraved.empty());
}

TEST(MakeGrayRecord, ResolutionIsTruncatedAndAHugeOneSaturates) {
    const std::vector<std::uint8_t> gray(4, 0);
    const auto normal = MakeGrayRecord(ResolutionSource{2, 2, 300.9f}, gray);
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->infoHeader.xPelsPerMeter, 11811);  // 300 dpi
    EXPECT_EQ(normal->infoHeader.yPelsPerMeter, 11811);
    const auto huge = MakeGrayRecord(ResolutionSource{2, 2, 1e12f}, gray);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->infoHeader.xPelsPerMeter, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace halvorn
