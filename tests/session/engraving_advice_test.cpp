#include "session/core/engraving_advice.h"

#include <gtest/gtest.h>

#include "session/core/engraving_advice_text.h"

namespace halvorn {
namespace {

constexpr double kMm = 1.0 / 25.4;  // inches per millimetre

/// The default engraver: 500 dpi, a 0.004 in spot, a few of its resolutions.
AdviceInput Photo(int width, int height, double dpi) {
    AdviceInput in;
    in.width = width;
    in.height = height;
    in.imageDpi = dpi;
    in.machineDpi = 500;
    in.resolutions = {250, 500, 1000};
    in.spotSize = 0.004;
    return in;
}

std::optional<AdviceSeverity> SeverityOf(const EngravingAdvice& advice, AdviceKind kind) {
    const AdviceItem* item = advice.Find(kind);
    return item ? std::optional<AdviceSeverity>(item->severity) : std::nullopt;
}

// --- Spot against line pitch --------------------------------------------------------------------

struct SpotCase {
    const char* name;
    double spot;
    double machineDpi;
    std::vector<int> resolutions;
    double ratio;
    std::optional<AdviceSeverity> severity;
    int suggested;
};

class SpotPitch : public ::testing::TestWithParam<SpotCase> {};

TEST_P(SpotPitch, ComparesSpotWithPitchAndSuggestsAResolution) {
    const SpotCase& c = GetParam();
    AdviceInput in = Photo(1000, 1000, c.machineDpi);
    in.spotSize = c.spot;
    in.machineDpi = c.machineDpi;
    in.resolutions = c.resolutions;
    const EngravingAdvice advice(in);
    EXPECT_EQ(SeverityOf(advice, AdviceKind::SpotPitch), c.severity);
    EXPECT_NEAR(advice.Figures().spotRatio, c.ratio, 1e-9);
    EXPECT_EQ(advice.Figures().suggestedDpi, c.suggested);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpotPitch,
    ::testing::Values(
        SpotCase{"TenthMillimetreAt254Dpi", 0.1 * kMm, 254, {}, 1.0, AdviceSeverity::Info, 0},
        SpotCase{
            "FourThousandthsAt500Dpi", 0.004, 500, {500, 250}, 2.0, AdviceSeverity::Notice, 250},
        SpotCase{"GapsAt100Dpi", 0.004, 100, {100, 250, 500}, 0.4, AdviceSeverity::Notice, 250},
        SpotCase{"CurrentResolutionIsBest", 0.004, 250, {500, 250}, 1.0, AdviceSeverity::Info, 0},
        SpotCase{"NearOneNamesBetter", 0.004, 300, {250, 300}, 1.2, AdviceSeverity::Info, 250},
        SpotCase{
            "TieGoesToTheFinerResolution", 0.0625, 48, {12, 20}, 3.0, AdviceSeverity::Notice, 20},
        SpotCase{
            "UnusableListEntriesAreSkipped", 0.004, 500, {0, -250}, 2.0, AdviceSeverity::Notice, 0},
        SpotCase{"NoSpotNoItem", 0.0, 500, {250}, 0.0, std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Lines per pixel and the action without a target -----------------------------------------

struct LinesCase {
    const char* name;
    int width;
    int height;
    double imageDpi;
    double machineDpi;
    double lines;
    std::optional<AdviceSeverity> severity;
    std::optional<ResampleAdvice> action;
};

class LinesPerPixel : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LinesPerPixel, JudgesTheLinesAndRecommendsAResolution) {
    const LinesCase& c = GetParam();
    AdviceInput in = Photo(c.width, c.height, c.imageDpi);
    in.machineDpi = c.machineDpi;
    const EngravingAdvice advice(in);
    EXPECT_EQ(SeverityOf(advice, AdviceKind::LinesPerPixel), c.severity);
    EXPECT_NEAR(advice.Figures().linesPerPixel, c.lines, 1e-9);
    EXPECT_EQ(advice.Action(), c.action);
    EXPECT_FALSE(advice.Find(AdviceKind::Upsampling)) << "nothing is enlarged without a target";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinesPerPixel,
    ::testing::Values(
        // The photo keeps its pixels at the machine's resolution (and engraves smaller).
        LinesCase{"JpegWithoutDensity", 2449, 2449, 96, 500, 500.0 / 96, AdviceSeverity::Warning,
                  ResampleAdvice{2449, 2449, 500}},
        LinesCase{"ZeroDpiCountsAs96", 2449, 1633, 0, 500, 500.0 / 96, AdviceSeverity::Warning,
                  ResampleAdvice{2449, 1633, 500}},
        LinesCase{"Matching", 2000, 1000, 500, 500, 1.0, AdviceSeverity::Info, std::nullopt},
        LinesCase{"WithinTolerance", 2000, 1000, 400, 500, 1.25, AdviceSeverity::Info,
                  std::nullopt},
        LinesCase{"JustAtTheLimit", 2000, 1000, 200, 300, 1.5, AdviceSeverity::Info, std::nullopt},
        // Fewer pixels at the same physical size: 2.5 x 1.667 in at 500 dpi.
        LinesCase{"FineScan", 3000, 2000, 1200, 500, 500.0 / 1200, AdviceSeverity::Notice,
                  ResampleAdvice{1250, 833, 500}},
        LinesCase{"NoMachineResolution", 2000, 1000, 96, 0, 0.0, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A target size ----------------------------------------------------------------------------

struct TargetCase {
    const char* name;
    int width;
    int height;
    double imageDpi;
    double machineDpi;
    double targetWidthMm;  ///< 0: from the height
    double targetHeightMm;
    double resampleDpi;
    std::uint32_t pixelsWidth;  ///< 0: no target pixels
    std::uint32_t pixelsHeight;
    double pixelsDpi;
    bool recommended;
    int enlarged;  ///< -1 none, else the AdviceSeverity
    double enlargement;
};

class TargetSize : public ::testing::TestWithParam<TargetCase> {};

TEST_P(TargetSize, GivesThePixelsAndWarnsOfEnlargement) {
    const TargetCase& c = GetParam();
    AdviceInput in = Photo(c.width, c.height, c.imageDpi);
    in.machineDpi = c.machineDpi;
    in.target = EngravingSize{c.targetWidthMm * kMm, c.targetHeightMm * kMm};
    in.resampleDpi = c.resampleDpi;
    const EngravingAdvice advice(in);
    std::optional<ResampleAdvice> pixels;
    if (c.pixelsWidth > 0)
        pixels = ResampleAdvice{c.pixelsWidth, c.pixelsHeight, c.pixelsDpi};
    EXPECT_EQ(advice.Figures().targetPixels, pixels);
    EXPECT_EQ(advice.Find(AdviceKind::TargetSize) != nullptr, pixels.has_value());
    EXPECT_EQ(advice.Action(), c.recommended ? pixels : std::nullopt);
    EXPECT_EQ(
        SeverityOf(advice, AdviceKind::Upsampling),
        c.enlarged < 0 ? std::nullopt : std::optional<AdviceSeverity>(AdviceSeverity(c.enlarged)));
    if (pixels) {
        EXPECT_NEAR(advice.Figures().enlargement, c.enlargement, 1e-9);
    }
}

constexpr int kNone = -1;
constexpr int kNotice = static_cast<int>(AdviceSeverity::Notice);
constexpr int kWarning = static_cast<int>(AdviceSeverity::Warning);

INSTANTIATE_TEST_SUITE_P(Table, TargetSize,
                         ::testing::Values(
                             // 100 mm at 500 dpi is 1968.504 pixels: rounded to the nearest, 1969.
                             TargetCase{"PortraitAt100mm", 2449, 2449, 96, 500, 100, 0, 0, 1969,
                                        1969, 500, true, kNone, 1969.0 / 2449},
                             // The enlargement is the larger ratio of the two sides.
                             TargetCase{"LandscapeKeepsItsAspect", 2449, 1633, 96, 500, 100, 0, 0,
                                        1969, 1313, 500, true, kNone, 1313.0 / 1633},
                             TargetCase{"HeightAlone", 2449, 1633, 96, 500, 0, 101.6, 0, 2999, 2000,
                                        500, true, kNotice, 2000.0 / 1633},
                             TargetCase{"BoxDecidedByTheWidth", 2449, 1633, 96, 500, 100, 100, 0,
                                        1969, 1313, 500, true, kNone, 1313.0 / 1633},
                             TargetCase{"BoxDecidedByTheHeight", 2449, 1633, 96, 500, 100, 50, 0,
                                        1476, 984, 500, true, kNone, 1476.0 / 2449},
                             TargetCase{"ResolutionGiven", 2449, 2449, 96, 500, 100, 0, 250, 984,
                                        984, 250, true, kNone, 984.0 / 2449},
                             TargetCase{"AlreadyThere", 1969, 1969, 500, 500, 100, 0, 0, 1969, 1969,
                                        500, false, kNone, 1.0},
                             TargetCase{"SamePixelsOtherResolution", 1969, 1969, 300, 500, 100, 0,
                                        0, 1969, 1969, 500, true, kNone, 1.0},
                             // 40 mm at 5 lines per millimetre: 200 lines from 150 pixels.
                             TargetCase{"SmallPhotoEnlarged", 150, 150, 96, 127, 40, 0, 0, 200, 200,
                                        127, true, kNotice, 200.0 / 150},
                             TargetCase{"TinyPhotoEnlargedFar", 100, 100, 96, 127, 40, 0, 0, 200,
                                        200, 127, true, kWarning, 2.0},
                             TargetCase{"UnderOnePixel", 2449, 2449, 96, 500, 0.001, 0, 0, 0, 0, 0,
                                        false, kNone, 0},
                             TargetCase{"NoResolutionToResampleTo", 2449, 2449, 96, 0, 100, 0, 0, 0,
                                        0, 0, false, kNone, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EngravingAdvice, AnImageResampledFromASmallPhotoCountsAsEnlarged) {
    AdviceInput in = Photo(1969, 1969, 500);
    in.sourceWidth = 150;
    in.sourceHeight = 150;
    const EngravingAdvice advice(in);
    EXPECT_EQ(SeverityOf(advice, AdviceKind::Upsampling), AdviceSeverity::Warning);
    EXPECT_NEAR(advice.Figures().enlargement, 1969.0 / 150, 1e-9);
    EXPECT_NEAR(advice.Figures().effectiveDpi, 150 / (1969.0 / 500), 1e-9);
    EXPECT_EQ(advice.Action(), std::nullopt) << "the image is already at the machine's resolution";

    in.sourceWidth = in.sourceHeight = 2449;  // made smaller: nothing to say
    EXPECT_FALSE(EngravingAdvice(in).Find(AdviceKind::Upsampling));
}

TEST(EngravingAdvice, SeveritiesAndTheEmptyImage) {
    EXPECT_EQ(EngravingAdvice(Photo(2449, 2449, 96)).Worst(), AdviceSeverity::Warning);
    AdviceInput fine = Photo(1000, 1000, 250);
    fine.machineDpi = 250;
    const EngravingAdvice quiet(fine);
    EXPECT_FALSE(quiet.Matters());
    ASSERT_EQ(quiet.Items().size(), 3u);
    EXPECT_EQ(quiet.Items()[0].kind, AdviceKind::ImageSize);
    EXPECT_EQ(quiet.Items()[1].kind, AdviceKind::LinesPerPixel);
    EXPECT_EQ(quiet.Items()[2].kind, AdviceKind::SpotPitch);

    const EngravingAdvice none(Photo(0, 0, 96));
    EXPECT_TRUE(none.Items().empty());
    EXPECT_EQ(none.Action(), std::nullopt);
}

TEST(EngravingAdvice, InputFromTheSessionSettings) {
    AppSettings s;
    s.params.imageDpiX = 96;
    s.params.machineDpi = 0;  // the model's resolution then
    s.params.spotSize = 0.005f;
    s.model.dpi = 500;
    s.model.spotSize = 0.004f;
    s.model.resolutions = {250, 500};
    const AdviceInput in = AdviceInputFor(s, 2449, 1633);
    EXPECT_EQ(in.machineDpi, 500);
    EXPECT_FLOAT_EQ(static_cast<float>(in.spotSize), 0.004f);
    s.params.machineDpi = 333;
    s.model.spotSize = 0;
    const AdviceInput record = AdviceInputFor(s, 2449, 1633);
    EXPECT_EQ(record.machineDpi, 333);
    EXPECT_FLOAT_EQ(static_cast<float>(record.spotSize), 0.005f);
}

// --- Texts ---------------------------------------------------------------------------------------

TEST(EngravingAdviceText, ThePortraitAt100mm) {
    AdviceInput in = Photo(2449, 2449, 96);
    in.target = EngravingSize{100 * kMm, 0};
    const EngravingAdvice advice(in);
    std::vector<std::string> texts;
    for (const AdviceItem& item : advice.Items())
        texts.push_back(AdviceItemText(advice, item, SizeUnit::Millimetres));
    const std::vector<std::string> expected = {
        "At the image's 96 dpi the engraving is 648.0 x 648.0 mm (2449 x 2449 pixels).",
        "The size asked for takes 1969 x 1969 pixels at 500 dpi; the engraving is then 100.0 x "
        "100.0 mm.",
        "5.21 engraved lines per image pixel (machine 500 dpi \xC3\xB7 image 96 dpi): each pixel "
        "is burnt over more than one line, so the burn and the simulation darken strongly.",
        "Spot \xC3\xB7 line pitch 2.00 (spot 0.102 mm, line pitch 0.051 mm): the lines overlap "
        "and the darks close up. Of the machine's resolutions, 250 dpi brings it closest to 1 "
        "(1.00).",
    };
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(AdviceActionText(advice, SizeUnit::Millimetres),
              "Recommended: resample to 1969 x 1969 pixels at 500 dpi (the engraving is then "
              "100.0 x 100.0 mm).");
}

TEST(EngravingAdviceText, EnlargementAndUnits) {
    AdviceInput in = Photo(90, 90, 96);
    in.machineDpi = 127;
    in.target = EngravingSize{40 * kMm, 0};
    const EngravingAdvice advice(in);
    const AdviceItem* item = advice.Find(AdviceKind::Upsampling);
    ASSERT_TRUE(item);
    EXPECT_EQ(AdviceItemText(advice, *item, SizeUnit::Centimetres),
              "At 4.00 x 4.00 cm the photo has only 57 pixels per inch, far fewer than the 127 dpi "
              "of the engraving: enlarged 2.22 times, it looks soft. Engrave it smaller or use a "
              "photo with more pixels.");
    const struct {
        SizeUnit unit;
        const char* size;
        const char* length;
    } units[] = {{SizeUnit::Millimetres, "100.0 x 50.8 mm", "0.102 mm"},
                 {SizeUnit::Centimetres, "10.00 x 5.08 cm", "0.0102 cm"},
                 {SizeUnit::Inches, "3.94 x 2.00 in", "0.0040 in"},
                 {SizeUnit::Pixels, "3.94 x 2.00 in", "0.0040 in"}};
    for (const auto& u : units) {
        SCOPED_TRACE(u.size);
        EXPECT_EQ(EngravingSizeText(100 * kMm, 2, u.unit), u.size);
        EXPECT_EQ(EngravingLengthText(0.004, u.unit), u.length);
    }
    EXPECT_EQ(AdviceActionText(EngravingAdvice(Photo(500, 500, 500)), SizeUnit::Inches), "");
}

}  // namespace
}  // namespace halvorn
