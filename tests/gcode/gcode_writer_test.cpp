#include "gcode/gcode_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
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

struct AreaCase {
    const char* name;
    bool grey;
    bool flipHorizontal;
    bool flipVertical;
    std::vector<GcodePowerArea> areas;
};

void PrintTo(const AreaCase& c, std::ostream* out) {
    *out << c.name;
}

class GcodePowerAreas : public ::testing::TestWithParam<AreaCase> {};

/// A card in small: every pixel burned (1 bit) or a ramp of darkness (8 bits), so that each
/// pixel shows the power it got.
Picture AreaPicture(bool grey) {
    if (!grey)
        return Picture::Bits(std::vector<std::string>(9, std::string(21, '#')));
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < 9; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < 21; ++x)
            row.push_back(static_cast<std::uint8_t>((x * 11 + y * 29) % 250));
        rows.push_back(row);
    }
    return Picture::Gray(rows);
}

TEST_P(GcodePowerAreas, EachPixelBurnsAtThePowerOfItsArea) {
    const AreaCase& c = GetParam();
    const Picture picture = AreaPicture(c.grey);
    GcodeJob job = testing::PlainJob(picture.View(c.flipHorizontal, c.flipVertical));
    job.powerAreas = c.areas;
    StringSink sink;
    const GcodeResult result = WriteGcode(job, sink);
    ASSERT_TRUE(result.Ok()) << result.detail;
    const testing::ReadProgram read = testing::ReadChecked(sink.text, job);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The area goes with its pixels: it is found at the stored place of the pixel.
            const int sx = c.flipHorizontal ? picture.width - 1 - x : x;
            const int sy = c.flipVertical ? picture.height - 1 - y : y;
            double power = job.powerPercent;
            for (const GcodePowerArea& a : c.areas) {
                if (sx >= a.x && sx < a.x + a.width && sy >= a.y && sy < a.y + a.height)
                    power = std::clamp(a.powerPercent, 0.0, 100.0);
            }
            const double wanted =
                c.grey ? GreyS(picture.Value(sx, sy), power, 1000, 0, 1) : std::round(power * 10.0);
            EXPECT_NEAR(read.burned[y * picture.width + x], wanted, 1e-9)
                << "pixel " << x << ", " << y;
        }
    }
    EXPECT_EQ(result.estimate.bytes, sink.text.size());
    EXPECT_EQ(EstimateGcode(job).estimate.seconds, result.estimate.seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, GcodePowerAreas,
    ::testing::Values(
        AreaCase{"RowsOfACard", false, false, false, {{2, 1, 8, 3, 20.0}, {2, 5, 8, 3, 80.0}}},
        AreaCase{"SideBySide", false, false, false, {{0, 2, 7, 5, 10.0}, {7, 2, 7, 5, 90.0}}},
        AreaCase{"GreyPower", true, false, false, {{3, 0, 10, 4, 100.0}, {5, 6, 20, 9, 25.0}}},
        AreaCase{"FlippedBothWays", false, true, true, {{1, 0, 5, 2, 30.0}, {14, 6, 7, 3, 70.0}}},
        AreaCase{
            "OverlapTheLastCounts", false, false, false, {{0, 0, 21, 9, 30.0}, {4, 2, 6, 3, 60.0}}},
        AreaCase{"OffTheImageAndEmpty",
                 false,
                 false,
                 false,
                 {{-5, -5, 10, 8, 75.0}, {18, 7, 50, 50, 200.0}, {3, 3, 0, 4, 5.0}}},
        AreaCase{"PowerZeroBurnsNothing", true, false, false, {{0, 3, 21, 3, 0.0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GcodePowerAreas, AreNamedInTheOpeningComments) {
    const Picture picture = AreaPicture(false);
    GcodeJob job = testing::PlainJob(picture.View());
    job.powerAreas = {{2, 1, 8, 3, 20.0}, {0, 0, 0, 0, 99.0}, {2, 5, 8, 3, 80.5}};
    StringSink sink;
    ASSERT_TRUE(WriteGcode(job, sink).Ok());
    EXPECT_EQ(testing::LinesWith(sink.text, "; Pixels"),
              (std::vector<std::string>{"; Pixels 2-9, rows 1-3: power 20% = S200",
                                        "; Pixels 2-9, rows 5-7: power 80.5% = S805"}));
}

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
