// The in-memory and the file-backed pipeline run the same stages with the same arguments.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file_pipeline.h"
#include "engine/memory_pipeline.h"
#include "pipeline_fixture.h"

namespace halvorn {
namespace {

using testing::EngravedFileRows;
using testing::PhotoLike;
using testing::ProgressLog;
using testing::SettingsIn;
using testing::TempDir;

struct EdgeSetting {
    const char* name;
    int enabled;
    int extent;
    int strength;
};
struct ScreenSetting {
    const char* name;
    int enabled;
    int noiseGain;
    int density;
    int weight;
};

TEST(Pipelines, FileEngravingEqualsMemoryEngravingForEveryStageCombination) {
    const int width = 123;  // odd: rows of both depths carry padding
    const int height = 77;
    const std::vector<std::uint8_t> gray = PhotoLike(width, height, 17);
    const ResolutionSource source{width, height, 254.6f};

    const EdgeSetting edges[] = {{"no edges", 0, 20, 40},
                                 {"edges n=27 s=2", 1, 20, 40},
                                 {"edges blur n=3", 1, 1, -20},
                                 {"edges enabled, strength 0", 1, 50, 0}};
    const ScreenSetting screens[] = {{"no screen", 0, 0, 0, 100},
                                     {"screen", 1, 0, 0, 100},
                                     {"screen noise 60 density 70 weight 33", 1, 60, 70, 33},
                                     {"screen noise 100 density -40 weight 0", 1, 100, -40, 0}};
    int compared = 0;
    for (const EdgeSetting& e : edges) {
        for (const ScreenSetting& sc : screens) {
            for (const int threshold : {0, 1}) {
                for (const int polarity : {0, 1}) {
                    SCOPED_TRACE(std::string(e.name) + ", " + sc.name + ", threshold " +
                                 std::to_string(threshold) + ", polarity " +
                                 std::to_string(polarity));
                    TempDir dir;
                    PipelineSettings s = SettingsIn(dir);
                    s.params.edgesEnabled = e.enabled;
                    s.params.edgeExtent = e.extent;
                    s.params.edgeStrength = e.strength;
                    s.params.screenEnabled = sc.enabled;
                    s.params.noiseGain = sc.noiseGain;
                    s.params.edDensity = sc.density;
                    s.params.screenWeight = sc.weight;
                    s.params.thresholdEnabled = threshold;
                    s.params.thresholdLevel = 140;
                    s.params.polarity = polarity;

                    MemoryPipelineOutput memory;
                    RunMemoryPipeline(s, source, gray, memory, {});
                    const FilePipelineResult file = RunFilePipeline(s, source, gray, {});
                    ASSERT_TRUE(file.Succeeded());
                    if (!sc.enabled && !threshold) {
                        EXPECT_TRUE(memory.engraved.empty());
                        EXPECT_EQ(file.outcome, FilePipelineOutcome::NoResult);
                        continue;
                    }
                    ASSERT_EQ(file.outcome, FilePipelineOutcome::Engraved);
                    int bits = 0;
                    const std::vector<std::uint8_t> rows =
                        EngravedFileRows(s.TempFolderPath() + s.tempName, &bits);
                    EXPECT_EQ(bits, threshold ? 1 : 8);
                    EXPECT_EQ(file.bitsPerPixel, bits);
                    std::vector<std::uint8_t> expected = memory.engraved;
                    ASSERT_EQ(expected.size(), static_cast<std::size_t>(124 * height));
                    if (polarity == 1) {
                        for (int y = 0; y < height; ++y) {
                            for (int x = 0; x < width; ++x)
                                expected[y * 124 + x] = 255 - expected[y * 124 + x];
                        }
                    }
                    ASSERT_EQ(rows, expected);
                    ++compared;
                }
            }
        }
    }
    EXPECT_EQ(compared, 4 * (4 * 2 - 1) * 2);
}

// The same agreement on the shape that leaves nothing out: width 1, and a height below the
// edge box so the edge stage copies.
TEST(Pipelines, AgreeOnDegenerateShapes) {
    for (const auto& [width, height] : {std::pair{1, 9}, std::pair{9, 1}, std::pair{40, 5}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const std::vector<std::uint8_t> gray = PhotoLike(width, height, 5);
        TempDir dir;
        PipelineSettings s = SettingsIn(dir);
        s.params.edgesEnabled = 1;
        s.params.edgeExtent = 10;
        s.params.edgeStrength = 60;
        s.params.screenEnabled = 1;
        s.params.noiseGain = 30;
        s.params.screenWeight = 70;
        s.params.thresholdEnabled = 1;
        const ResolutionSource source{width, height, 300};
        MemoryPipelineOutput memory;
        RunMemoryPipeline(s, source, gray, memory, {});
        ASSERT_EQ(RunFilePipeline(s, source, gray, {}).outcome, FilePipelineOutcome::Engraved);
        int bits = 0;
        EXPECT_EQ(EngravedFileRows(s.TempFolderPath() + s.tempName, &bits), memory.engraved);
    }
}

struct ProgressCase {
    const char* name;
    int edges;
    int extent;
    int strength;
    int screen;
    int threshold;
    std::vector<int> memoryReports;
    std::vector<int> fileReports;
};

void PrintTo(const ProgressCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTest, Reports) {
    const ProgressCase& c = GetParam();
    TempDir dir;
    PipelineSettings s = SettingsIn(dir);
    s.params.edgesEnabled = c.edges;
    s.params.edgeExtent = c.extent;
    s.params.edgeStrength = c.strength;
    s.params.screenEnabled = c.screen;
    s.params.thresholdEnabled = c.threshold;
    const std::vector<std::uint8_t> gray = PhotoLike(20, 12, 1);
    const ResolutionSource source{20, 12, 96};
    ProgressLog memoryLog;
    MemoryPipelineOutput memory;
    RunMemoryPipeline(s, source, gray, memory, memoryLog.Callback());
    EXPECT_EQ(memoryLog.reports, c.memoryReports);
    ProgressLog fileLog;
    EXPECT_TRUE(RunFilePipeline(s, source, gray, fileLog.Callback()).Succeeded());
    EXPECT_EQ(fileLog.reports, c.fileReports);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, ProgressTest,
    ::testing::Values(
        ProgressCase{"EdgesScreenThreshold", 1, 1, 20, 1, 1, {33, 66, 100}, {33, 66, 100}},
        ProgressCase{"ThresholdOnly", 0, 1, 0, 0, 1, {50, 100}, {50, 100}},
        ProgressCase{"ScreenOnly", 0, 1, 0, 1, 0, {50, 100}, {50, 100}},
        // Counted but skipped: the reports stop short of 100.
        ProgressCase{"EdgesWithoutStrength", 1, 1, 0, 1, 1, {33, 66}, {33, 66}},
        ProgressCase{"EdgesOnly", 1, 1, 20, 0, 0, {50, 100}, {50, 100}},
        // A 127-pixel box on a 20 × 12 image leaves it unchanged but still counts as run.
        ProgressCase{"EdgesBoxLargerThanImage", 1, 100, 20, 1, 1, {33, 66, 100}, {33, 66, 100}},
        ProgressCase{"Nothing", 0, 1, 0, 0, 0, {100}, {100}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvorn
