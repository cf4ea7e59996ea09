/*
 * Checks how a material's five colour adjustments are read from text and then applied.
 * ParseMaterialColour is compared field by field with the expected fractions, AdjustsPicture and
 * ContrastFactor are checked on their own, and the two adjusters run on known colours. Both
 * adjusters work on the 0 to 255 scale, so a fraction of 0.1 is a shift of 25.5. They differ in
 * how they spread a tint and in whether fractions of a level survive, so expected values cannot be
 * carried from one table to the other.
 */
#include "engine/material_colour.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace halvorn {
namespace {

struct ParseCase {
    // Becomes part of the test name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* text;
    MaterialColour want;
};

class ParseMaterialColourTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseMaterialColourTest, ReadsLikeTheScanPattern) {
    const ParseCase& c = GetParam();
    const MaterialColour got = ParseMaterialColour(c.text);
    EXPECT_DOUBLE_EQ(got.brightness, c.want.brightness);
    EXPECT_DOUBLE_EQ(got.contrast, c.want.contrast);
    EXPECT_DOUBLE_EQ(got.red, c.want.red);
    EXPECT_DOUBLE_EQ(got.green, c.want.green);
    EXPECT_DOUBLE_EQ(got.blue, c.want.blue);
}

// Reading ends at the first thing that does not fit: fields read before it are kept and the rest
// stay zero. In "B:0,5,C:0.2" brightness reads as 0, then 5 stands where the label C is due, so
// contrast stays 0. White space is accepted before a number but not before a label.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseMaterialColourTest,
    ::testing::Values(
        ParseCase{"AllFive",
                  "B:0.100,C:-0.250,R:0.500,G:-1.000,BL:0.333",
                  {0.1, -0.25, 0.5, -1.0, 0.333}},
        ParseCase{"OnlyBrightness", "B:0.42", {0.42, 0, 0, 0, 0}},
        ParseCase{"StopsAtFirstMismatch", "B:0.1,C:0.2,X:0.3,G:0.4,BL:0.5", {0.1, 0.2, 0, 0, 0}},
        ParseCase{"CommaDecimalStopsTheScan", "B:0,5,C:0.2", {0, 0, 0, 0, 0}},
        ParseCase{"SpaceAndSignBeforeNumbers",
                  "B: +0.5,C:\t-0.5,R:7e-1,G:.25,BL:1.",
                  {0.5, -0.5, 0.7, 0.25, 1.0}},
        ParseCase{"SpaceBeforeLabelStops", "B:0.5, C:0.5", {0.5, 0, 0, 0, 0}},
        ParseCase{"NumberFollowedByJunk", "B:0.5xyz,C:0.5", {0.5, 0, 0, 0, 0}},
        ParseCase{"Hexadecimal", "B:0x1p-1,C:0X.8", {0.5, 0.5, 0, 0, 0}},
        ParseCase{"Empty", "", {0, 0, 0, 0, 0}}, ParseCase{"OneCharacter", "B", {0, 0, 0, 0, 0}},
        ParseCase{"LabelOnly", "B:", {0, 0, 0, 0, 0}},
        ParseCase{"LowerCaseLabel", "b:0.5,C:0.5", {0, 0, 0, 0, 0}},
        ParseCase{"OtherShape", "C:0.5,B:0.5", {0, 0, 0, 0, 0}},
        ParseCase{"DoubleSign", "B:+-0.5", {0, 0, 0, 0, 0}},
        ParseCase{"TinyUnderflowsToZero", "B:1e-400,C:0.000000001e-400", {0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseMaterialColour, HugeAndSpecialValuesAreRead) {
    const MaterialColour c = ParseMaterialColour("B:1e400,C:-1e999,R:inf,G:nan,BL:0.1");
    EXPECT_EQ(c.brightness, HUGE_VAL);
    EXPECT_EQ(c.contrast, -HUGE_VAL);
    EXPECT_EQ(c.red, HUGE_VAL);
    EXPECT_TRUE(std::isnan(c.green));
    EXPECT_DOUBLE_EQ(c.blue, 0.1);
}

TEST(ParseMaterialColour, IgnoresACommaDecimalLocale) {
    // The text behind the returned pointer may be overwritten by the next setlocale call, hence
    // the copy.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "no comma-decimal locale installed";
    const MaterialColour c = ParseMaterialColour("B:0.250,C:-0.125,R:0,G:0,BL:0.5");
    // The locale belongs to the whole process, so it is put back before anything is checked. The
    // skip above needs no such step, because a setlocale call that fails changes nothing.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_DOUBLE_EQ(c.brightness, 0.25);
    EXPECT_DOUBLE_EQ(c.contrast, -0.125);
    EXPECT_DOUBLE_EQ(c.blue, 0.5);
}

TEST(MaterialColour, PictureThresholdIsOneThousandthOfTheFraction) {
    struct Case {
        const char* text;
        bool adjusts;
    };
    // The limit looks at each fraction's size without its sign, and small ones do not add up: five
    // of 0.0009 are not enough, a single 0.001 or -0.001 is. NaN fails every ordered comparison
    // and so counts as no adjustment.
    const Case cases[] = {
        {"", false},
        {"B:0.000,C:0.000,R:0.000,G:0.000,BL:0.000", false},
        {"B:0.0009,C:-0.0009,R:0.0009,G:-0.0009,BL:0.0009", false},
        {"B:0,C:0,R:0,G:0,BL:-0.001", true},
        {"B:0,C:0.001", true},
        {"B:nan", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseMaterialColour(c.text).AdjustsPicture(), c.adjusts);
    }
}

// With c as contrast × 255, the factor is (255 + c) × 259 ÷ ((259 - c) × 255). Contrast 0 gives
// exactly 1, contrast 0.5 about 2.954, and contrast -1 makes c -255 and the factor 0.
TEST(ContrastFactor, FromTheContrastFraction) {
    EXPECT_DOUBLE_EQ(ContrastFactor({}), 1.0);
    // c = 127.5: (382.5 × 259) ÷ (131.5 × 255)
    EXPECT_DOUBLE_EQ(ContrastFactor({0, 0.5, 0, 0, 0}), 382.5 * 259.0 / (131.5 * 255.0));
    EXPECT_DOUBLE_EQ(ContrastFactor({0, -1.0, 0, 0, 0}), 0.0);
}

// The arrays run blue, green, red, while the colour is written brightness, contrast, red, green,
// blue. Keep both orders in mind when adding a case.
struct SurfaceCase {
    const char* name;
    MaterialColour colour;
    std::array<float, 6> before;  // base blue, green, red, spread blue, green, red
    std::array<float, 6> want;
};

class AdjustGeneratedSurfaceTest : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(AdjustGeneratedSurfaceTest, BasesAndSpreads) {
    const SurfaceCase& c = GetParam();
    ProcessParameters p;
    for (std::size_t i = 0; i < 6; ++i)
        p.surfaceColour[i] = c.before[i];
    p.surfaceColour[6] = 77.0f;  // carried values stay
    AdjustGeneratedSurfaceColour(p, c.colour);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(p.surfaceColour[i], c.want[i]) << "value " << i;
    EXPECT_EQ(p.surfaceColour[6], 77.0f);
}

// F for contrast 0.5 (see ContrastFactor).
constexpr double kF = 382.5 * 259.0 / (131.5 * 255.0);

INSTANTIATE_TEST_SUITE_P(
    MaterialColours, AdjustGeneratedSurfaceTest,
    ::testing::Values(
        // All zero changes nothing, even values the adjustment would otherwise clamp.
        SurfaceCase{
            "ZeroLeavesEverything", {}, {300, -5, 128, -3, 10, 0}, {300, -5, 128, -3, 10, 0}},
        SurfaceCase{"Brightness",
                    {0.1, 0, 0, 0, 0},
                    {100, 150, 200, 5, 6, 7},
                    {125.5f, 175.5f, 225.5f, 5, 6, 7}},
        SurfaceCase{"RedTintRaisesRedLowersOthers",
                    {0, 0, 0.2, 0, 0},
                    {100, 100, 100, 1, 1, 1},
                    {49, 49, 151, 1, 1, 1}},
        SurfaceCase{"GreenAndBlueTints",
                    {0, 0, 0, 0.1, 0.2},
                    {100, 100, 100, 0, 0, 0},
                    {100 + 51 - 25.5f, 100 + 25.5f - 51, 100 - 51 - 25.5f, 0, 0, 0}},
        SurfaceCase{"ContrastScalesAroundMidAndSpreads",
                    {0, 0.5, 0, 0, 0},
                    {120, 128, 136, 10, -4, 0},
                    {static_cast<float>(-8 * kF + 128), 128, static_cast<float>(8 * kF + 128),
                     static_cast<float>(10 * kF), 0, 0}},
        SurfaceCase{
            "ClampsBases", {1.0, 0, 0, 0, 0}, {10, 200, 255, 0, 0, 0}, {255, 255, 255, 0, 0, 0}},
        SurfaceCase{"FullNegativeContrastFlattens",
                    {0, -1.0, 0, 0, 0},
                    {0, 90, 255, 20, 20, 20},
                    {128, 128, 128, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdjustPictureColour, ChannelsWithTheirOwnTint) {
    struct Case {
        const char* name;
        MaterialColour colour;
        PaletteEntry before;
        PaletteEntry want;
    };
    // Entries are blue, green, red, reserved. Clamping comes after all shifts are summed: in
    // "Clamps" blue is 250 + 229.5 - 255 = 224.5, stored as 224, where clamping after the
    // brightness step would have given 0.
    const Case cases[] = {
        {"Neutral", {}, {10, 128, 250, 7}, {10, 128, 250, 7}},
        // 0.1 × 255 = 25.5: 100 + 25.5 truncates to 125.
        {"BrightnessTruncates", {0.1, 0, 0, 0, 0}, {100, 100, 100, 0}, {125, 125, 125, 0}},
        // Each tint goes to its own channel only (unlike the generated surface).
        {"Tints", {0, 0, 0.1, 0.2, 0.3}, {100, 100, 100, 0}, {176, 151, 125, 0}},
        {"Clamps", {0.9, 0, 0, 0, -1.0}, {250, 0, 250, 0}, {224, 229, 255, 0}},
        {"ContrastFromMid",
         {0, 0.5, 0, 0, 0},
         {120, 128, 136, 0},
         {static_cast<std::uint8_t>(-8 * kF + 128), 128, static_cast<std::uint8_t>(8 * kF + 128),
          0}},
        {"ContrastClamps", {0, 0.5, 0, 0, 0}, {0, 128, 255, 0}, {0, 128, 255, 0}},
        {"NotANumberIsZero", {0, 0, 0, 0, std::nan("")}, {10, 10, 10, 0}, {0, 10, 10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The adjustment works in place, so each case changes a copy of its table entry.
        PaletteEntry e = c.before;
        AdjustPictureColour(e, c.colour);
        EXPECT_EQ(e.blue, c.want.blue);
        EXPECT_EQ(e.green, c.want.green);
        EXPECT_EQ(e.red, c.want.red);
        EXPECT_EQ(e.reserved, c.want.reserved);
    }
}

}  // namespace
}  // namespace halvorn
