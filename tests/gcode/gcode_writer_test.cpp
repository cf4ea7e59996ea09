#include "gcode/gcode_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/gcode/gcode_fixture.h"

namespace halvorn {
namespace {

using testing::Picture;
using testing::StringSink;

struct ImageCase {
    const char* name;
    std::function<Picture()> make;
};

struct LayoutCase {
    const char* name;
    std::function<void(GcodeSettings&)> adjust;
    bool flipHorizontal = false;
    bool flipVertical = false;
};

const ImageCase kImages[] = {
    {"Corners",
     [] {
         return Picture::Bits({"#...#", ".....", ".....", "#...#"});
     }},
    {"OnePixelWide",
     [] {
         return Picture::Bits({"#", ".", "#", "#", "."});
     }},
    {"Blank",
     [] {
         return Picture::Bits({".......", ".......", "......."});
     }},
    {"FullRows",
     [] {
         return Picture::Bits({"#########", "#########"});
     }},
    {"WideGaps",
     [] {
         return Picture::Bits({"##......................##.#", "............................",
                               "#..........................#"});
     }},
    {"Scatter", [] { return Picture::Scatter(37, 23, 45, 7); }},
};

const LayoutCase kLayouts[] = {
    {"Defaults", [](GcodeSettings&) {}},
    {"UnidirectionalNoOverscanUpperLeft",
     [](GcodeSettings& s) {
         s.bidirectional = false;
         s.overscanMm = 0;
         s.origin = GcodeOrigin::UpperLeft;
     }},
    {"CentreWithScanOffset",
     [](GcodeSettings& s) {
         s.origin = GcodeOrigin::Centre;
         s.scanOffsetMm = 0.33;
     }},
    {"RapidGapsWithOverscan", [](GcodeSettings& s) { s.rapidGapMm = 1.0; }},
    {"RapidGapsNoOverscan",
     [](GcodeSettings& s) {
         s.rapidGapMm = 0.5;
         s.overscanMm = 0;
     }},
    {"ConstantPowerAirAssist",
     [](GcodeSettings& s) {
         s.powerMode = LaserPowerMode::Constant;
         s.airAssist = true;
     }},
    {"MirroredLeftRight", [](GcodeSettings&) {}, true, false},
    {"MirroredBothWays", [](GcodeSettings& s) { s.origin = GcodeOrigin::Centre; }, true, true},
};

void PrintTo(const ImageCase& c, std::ostream* out) {
    *out << c.name;
}
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class GcodeRaster : public ::testing::TestWithParam<std::tuple<ImageCase, LayoutCase>> {};

TEST_P(GcodeRaster, BurnsExactlyTheBlackPixelsWithinTheLimits) {
    const auto& [image, layout] = GetParam();
    const Picture picture = image.make();
    GcodeJob job = testing::PlainJob(picture.View(layout.flipHorizontal, layout.flipVertical));
    layout.adjust(job.settings);
    StringSink sink;
    const GcodeResult result = WriteGcode(job, sink);
    ASSERT_TRUE(result.Ok()) << result.detail;

    const testing::ReadProgram read = testing::ReadChecked(sink.text, job);
    const double fullS = 500.0;  // 50 % of S1000
    int black = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int sx = layout.flipHorizontal ? picture.width - 1 - x : x;
            const int sy = layout.flipVertical ? picture.height - 1 - y : y;
            const bool wanted = picture.Value(sx, sy) == 0;
            black += wanted;
            EXPECT_EQ(read.burned[y * picture.width + x], wanted ? fullS : 0.0)
                << "pixel " << x << ", " << y;
        }
    }
    if (black == 0) {
        EXPECT_EQ(read.burnMoves, 0u);
    }
    EXPECT_EQ(result.estimate.bytes, sink.text.size());
    EXPECT_EQ(result.estimate.lines, read.lines);
    EXPECT_NEAR(result.estimate.seconds, read.seconds, 0.02 * read.seconds + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Engravings, GcodeRaster,
                         ::testing::Combine(::testing::ValuesIn(kImages),
                                            ::testing::ValuesIn(kLayouts)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

/// S of a pixel of the 8-bit engraving by the rule: full S x (255 - value) / 255 in the steps S
/// is written in, nothing below the minimum.
double GreyS(int value, double powerPercent, double maxS, double minS, double step) {
    const double exact = (255 - value) / 255.0 * powerPercent / 100.0 * maxS;
    const double written = std::round(exact / step) * step;
    return written < minS ? 0.0 : written;
}

struct GreyCase {
    const char* name;
    double maxS;
    double minS;
    double powerPercent;
    double step;  ///< the S steps the writer promises for this maxS
};

void PrintTo(const GreyCase& c, std::ostream* out) {
    *out << c.name;
}

class GcodeGreyPower : public ::testing::TestWithParam<GreyCase> {};

TEST_P(GcodeGreyPower, EveryPixelGetsTheSOfItsDarkness) {
    const GreyCase& c = GetParam();
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < 8; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < 34; ++x)
            row.push_back(static_cast<std::uint8_t>((x * 8 + y * 37) % 256));
        rows.push_back(row);
    }
    rows[2].assign(34, 90);   // one long run of one S
    rows[5].assign(34, 255);  // nothing burned
    const Picture picture = Picture::Gray(rows);
    GcodeJob job = testing::PlainJob(picture.View());
    job.powerPercent = c.powerPercent;
    job.settings.maxS = c.maxS;
    job.settings.minS = c.minS;
    StringSink sink;
    ASSERT_TRUE(WriteGcode(job, sink).Ok());
    const testing::ReadProgram read = testing::ReadChecked(sink.text, job);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const double wanted =
                GreyS(picture.Value(x, y), c.powerPercent, c.maxS, c.minS, c.step);
            EXPECT_NEAR(read.burned[y * picture.width + x], wanted, 1e-9)
                << "pixel " << x << ", " << y << " value " << picture.Value(x, y);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, GcodeGreyPower,
                         ::testing::Values(GreyCase{"WholeS", 1000, 0, 50, 1},
                                           GreyCase{"MinimumS", 1000, 240, 80, 1},
                                           GreyCase{"S255TenthSteps", 255, 0, 100, 0.1},
                                           GreyCase{"S1ThousandthSteps", 1, 0.2, 62.5, 0.001}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GcodeScanOffset, MovesTheReverseLinesByTheOffsetAndLeavesTheForwardOnes) {
    const Picture picture = Picture::Bits({"..##...#..", "..##...#..", "..##...#..", "..##...#.."});
    GcodeJob job = testing::PlainJob(picture.View());
    job.settings.scanOffsetMm = 0.2;  // two pixels of 0.1 mm
    StringSink sink;
    ASSERT_TRUE(WriteGcode(job, sink).Ok());
    testing::ReaderGrid grid = testing::GridOf(job);
    grid.reverseOffset = 0.0;  // read as burned, without taking the offset off
    const testing::ReadProgram read =
        testing::ReadGrblProgram(sink.text, grid, testing::MachineOf(job));
    EXPECT_TRUE(read.faults.empty()) << read.faults[0];
    // The bottom row goes left to right, the next one back, and so on.
    const std::vector<std::string> burned = {"....##...#", "..##...#..", "....##...#",
                                             "..##...#.."};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(read.burned[y * 10 + x] > 0, burned[y][x] == '#') << x << ", " << y;
    }
}

TEST(GcodeRapidGaps, CrossLongGapsWithG0AndShortOnesWithS0) {
    const Picture picture = Picture::Bits({"#..#.........................#"});
    GcodeJob job = testing::PlainJob(picture.View());
    job.settings.overscanMm = 0.5;
    job.settings.rapidGapMm = 1.5;  // the gap of 2.5 mm, not the one of 0.2 mm
    StringSink sink;
    ASSERT_TRUE(WriteGcode(job, sink).Ok());
    EXPECT_EQ(testing::LinesWith(sink.text, "G0").size(), 3u);      // to the line, across, home
    EXPECT_EQ(testing::LinesWith(sink.text, "G0X2.4").size(), 1u);  // 0.5 mm before the burn
    job.settings.rapidGapMm = 0;
    StringSink never;
    ASSERT_TRUE(WriteGcode(job, never).Ok());
    EXPECT_EQ(testing::LinesWith(never.text, "G0").size(), 2u);
}

}  // namespace
}  // namespace halvorn
