#include "session/report/report_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "documents/localisation/built_in_text.h"

namespace halvorn {
namespace {

constexpr double kThird = 716.0 / 3.0;

/// The values of a typical session: a 3000 x 1500 photograph at 300 DPI, the original on
/// the left and the engraved image on the right.
ReportValues SampleValues() {
    ReportValues v;
    v.dateTime = "Monday, 21 December 2026 (02:30)";
    v.imagePath = "/photos/dog.jpg";
    v.imageWidth = 3000;
    v.imageHeight = 1500;
    v.imageDpi = 300.0;
    v.params.black = 12;
    v.params.white = 240;
    v.params.gamma = 1.4f;
    v.params.edgeExtent = 3;
    v.params.edgeStrength = 45;
    v.params.edDensity = 7;
    v.params.noiseGain = 20;
    v.params.screenWeight = 90;
    v.params.thresholdLevel = 128;
    v.params.speedPercent = 80.9f;
    v.params.powerPercent = 40.99f;
    v.materialType = "Wood";
    v.materialName = "Cherry";
    v.machineName = "Test Make";
    v.modelName = "Model 40";
    v.modelPower = 40.0;
    v.modelDpi = 500;
    v.comments = "Focus 2 mm below the surface.";
    v.split = true;
    v.images[0] = {ImageKind::Original, 3000, 1500};
    v.images[1] = {ImageKind::Engraved, 3000, 1500};
    return v;
}

std::vector<const ReportItem*> OfKind(const std::vector<ReportItem>& items, ReportItem::Kind kind) {
    std::vector<const ReportItem*> out;
    for (const ReportItem& item : items) {
        if (item.kind == kind)
            out.push_back(&item);
    }
    return out;
}

std::optional<ReportItem> TextItem(const std::vector<ReportItem>& items, const std::string& text) {
    for (const ReportItem& item : items) {
        if (item.kind == ReportItem::Kind::Text && item.text == text)
            return item;
    }
    return std::nullopt;
}

void ExpectRect(const ReportRect& actual, const ReportRect& expected) {
    EXPECT_NEAR(actual.left, expected.left, 1e-3);
    EXPECT_NEAR(actual.top, expected.top, 1e-3);
    EXPECT_NEAR(actual.right, expected.right, 1e-3);
    EXPECT_NEAR(actual.bottom, expected.bottom, 1e-3);
}

/// A text that must appear, with its box, format and colour.
/// The heading of the engraver block, text 40610 of the program's own table.
const char* const kEngraverHeading = BuiltInText(40610).data();

struct PlacedText {
    const char* text;
    ReportRect box;
    ReportTextRole role;
    ReportAlign align;
    ReportColour colour;
};

TEST(ReportLayout, WithoutImagesEverySectionIsPlacedAndNoPicture) {
    ReportValues v = SampleValues();
    v.imagePath.clear();
    v.imageWidth = v.imageHeight = 0;
    v.images[0].width = v.images[0].height = 0;
    v.images[1].width = v.images[1].height = 0;
    const auto items = LayoutReportPage(v, ReportMode::Print);
    EXPECT_TRUE(OfKind(items, ReportItem::Kind::Image).empty());

    const ReportTextRole body = ReportTextRole::Body;
    const ReportTextRole heading = ReportTextRole::Heading;
    const ReportTextRole label = ReportTextRole::Label;
    const ReportAlign left = ReportAlign::Left;
    const ReportAlign centre = ReportAlign::Centre;
    const ReportColour black = ReportColour::Black;
    const ReportColour red = ReportColour::LabelRed;
    const double c2 = 50 + kThird;
    const double c3 = 50 + 2 * kThird;
    const PlacedText expected[] = {
        {"Halvorn Version: 3.2.1.3", {50, 38, 766, 288}, body, ReportAlign::Right, black},
        {"Monday, 21 December 2026 (02:30)", {50, 66, 766, 316}, body, ReportAlign::Right, black},
        {"Halvorn Report", {50, 50, 766, 300}, ReportTextRole::Title, left, black},
        {"Original Image", {58, 115, 398, 365}, heading, centre, black},
        {"Engraved Image", {418, 115, 758, 365}, heading, centre, black},
        {"File Path: ", {50, 495, 766, 745}, body, centre, black},
        {"Image Size: 0 W x 0 H (pix)   /   0.00 W x 0.00 H (in)   @ 300 DPI",
         {50, 520, 766, 770},
         body,
         centre,
         black},
        {"Process Parameters", {50, 560, 766, 810}, heading, centre, black},
        {"Grayscale Mode:", {50, 605, 50 + kThird, 855}, label, left, red},
        {"Black: 12", {70, 627, 70 + kThird, 877}, body, left, black},
        {"White: 240", {70, 649, 70 + kThird, 899}, body, left, black},
        {"Gamma: 1.40", {70, 671, 70 + kThird, 921}, body, left, black},
        {"Material Type:", {c2, 605, c2 + kThird, 855}, label, left, red},
        {"Wood", {c2 + 20, 627, c2 + kThird + 20, 877}, body, left, black},
        {"Engraving Material:", {c3, 605, c3 + kThird, 855}, label, left, red},
        {"Cherry", {c3 + 20, 627, c3 + kThird + 20, 877}, body, left, black},
        {"Polarity: Positive", {c3 + 20, 649, c3 + kThird + 20, 899}, body, left, black},
        {"Mirrored: OFF", {c3 + 20, 671, c3 + kThird + 20, 921}, body, left, black},
        {"Edge Enhance:", {50, 708, 50 + kThird, 958}, label, left, red},
        {"Edge Extent: 3", {70, 730, 70 + kThird, 980}, body, left, black},
        {"Edge Strength: 45%", {70, 752, 70 + kThird, 1002}, body, left, black},
        {"Screen:", {c2, 708, c2 + kThird, 958}, label, left, red},
        {"ED Density: 7", {c2 + 20, 730, c2 + kThird + 20, 980}, body, left, black},
        {"Noise Gain: 20%", {c2 + 20, 752, c2 + kThird + 20, 1002}, body, left, black},
        {"Image/Screen Mix:", {c3, 708, c3 + kThird, 958}, label, left, red},
        {"Screen Weight: 90%", {c3 + 20, 730, c3 + kThird + 20, 980}, body, left, black},
        {"Threshold: 128", {c3 + 20, 752, c3 + kThird + 20, 1002}, body, left, black},
        {kEngraverHeading, {50, 792, 766, 1042}, heading, centre, black},
        {"Machine: Test Make / Model 40", {50, 837, c3, 1087}, label, left, red},
        {"Power: 40 Watts", {70, 859, 70 + kThird, 1109}, body, left, black},
        {"Resolution: 500 DPI", {70, 881, 70 + kThird, 1131}, body, left, black},
        {"Speed / Power: 80% / 40%", {70, 903, 70 + kThird, 1153}, body, left, black},
        {"Engraver's Comments:", {c3, 837, 766, 1087}, label, left, red},
        {"Focus 2 mm below the surface.", {c3 + 20, 859, 786, 1109}, body, left, black},
    };
    for (const PlacedText& e : expected) {
        SCOPED_TRACE(e.text);
        const auto item = TextItem(items, e.text);
        ASSERT_TRUE(item.has_value());
        ExpectRect(item->rect, e.box);
        EXPECT_EQ(item->role, e.role);
        EXPECT_EQ(item->align, e.align);
        EXPECT_EQ(item->colour, e.colour);
    }
    EXPECT_EQ(OfKind(items, ReportItem::Kind::Text).size(), std::size(expected));
}

TEST(ReportLayout, TheEngravingsSizeAndLinesPerPixelCloseTheEngraverBlock) {
    ReportValues v = SampleValues();
    v.engravingWidthInches = 10.0;
    v.engravingHeightInches = 5.0;
    v.linesPerPixel = 500.0 / 300.0;
    v.sizeUnit = SizeUnit::Millimetres;
    const auto items = LayoutReportPage(v, ReportMode::Print);
    const auto size = TextItem(items, "Engraving Size: 254.0 x 127.0 mm");
    ASSERT_TRUE(size.has_value());
    ExpectRect(size->rect, {70, 925, 70 + kThird, 1175});
    const auto lines = TextItem(items, "Lines per Pixel: 1.67");
    ASSERT_TRUE(lines.has_value());
    ExpectRect(lines->rect, {70, 947, 70 + kThird, 1197});
    EXPECT_EQ(lines->role, ReportTextRole::Body);

    v.sizeUnit = SizeUnit::Inches;
    v.linesPerPixel = 0.0;  // no machine resolution: no lines per pixel
    const auto inches = LayoutReportPage(v, ReportMode::Print);
    EXPECT_TRUE(TextItem(inches, "Engraving Size: 10.00 x 5.00 in").has_value());
    EXPECT_EQ(OfKind(inches, ReportItem::Kind::Text).size(),
              OfKind(items, ReportItem::Kind::Text).size() - 1);
}

TEST(ReportLayout, TheReadoutStandsBetweenTheEngraverAndTheComments) {
    ReportValues v = SampleValues();
    const std::size_t without =
        OfKind(LayoutReportPage(v, ReportMode::Print), ReportItem::Kind::Text).size();
    QualityReadout r;
    r.tone.meanDeltaL = 4.94;
    r.tone.largestDeltaL = 37.86;
    r.tone.similarity = 0.9061;
    r.distinguishableTones = 13;
    r.wedgeSteps = 16;
    v.readout = r;
    const auto items = LayoutReportPage(v, ReportMode::Print);
    EXPECT_EQ(OfKind(items, ReportItem::Kind::Text).size(), without + 5);
    const double x = 50 + kThird + 20;
    const double right = 50 + 2 * kThird;
    const auto heading = TextItem(items, "How good will it look");
    ASSERT_TRUE(heading.has_value());
    ExpectRect(heading->rect, {x, 859, right, 1109});
    EXPECT_EQ(heading->role, ReportTextRole::Label);
    EXPECT_EQ(heading->colour, ReportColour::LabelRed);
    const std::pair<const char*, double> lines[] = {
        {"Tone error, mean: 4.9 \u0394L*", 881},
        {"Tone error, largest: 37.9 \u0394L*", 903},
        {"Structural similarity: 0.906", 925},
        {"Tones told apart: 13 of 16 (simulated card)", 947},
    };
    for (const auto& [text, top] : lines) {
        SCOPED_TRACE(text);
        const auto line = TextItem(items, text);
        ASSERT_TRUE(line.has_value());
        ExpectRect(line->rect, {x + 20, top, right, top + 250});
        EXPECT_EQ(line->role, ReportTextRole::Body);
    }
    v.readout->tonesFromCalibration = true;
    EXPECT_TRUE(TextItem(LayoutReportPage(v, ReportMode::Print),
                         "Tones told apart: 13 of 16 (photographed card)")
                    .has_value());
}

TEST(ReportLayout, PageFrameLinesAndShadowByMode) {
    const ReportValues v = SampleValues();
    const auto print = LayoutReportPage(v, ReportMode::Print);
    const auto screen = LayoutReportPage(v, ReportMode::Screen);

    ASSERT_EQ(screen.size(), print.size() + 1);
    EXPECT_EQ(screen[0].kind, ReportItem::Kind::Fill);
    EXPECT_EQ(screen[0].colour, ReportColour::Shadow);
    ExpectRect(screen[0].rect, {8, 8, 824, 1064});
    for (const auto* page : {&print[0], &screen[1]}) {
        EXPECT_EQ(page->kind, ReportItem::Kind::Fill);
        EXPECT_EQ(page->colour, ReportColour::White);
        ExpectRect(page->rect, {0, 0, 816, 1056});
    }
    EXPECT_EQ(print[1].kind, ReportItem::Kind::Outline);
    ExpectRect(print[1].rect, {0, 0, 816, 1056});

    const auto lines = OfKind(print, ReportItem::Kind::Line);
    ASSERT_EQ(lines.size(), 3u);
    ExpectRect(lines[0]->rect, {50, 95, 766, 95});
    EXPECT_EQ(lines[0]->strokeWidth, 2.0);
    ExpectRect(lines[1]->rect, {50, 550, 766, 550});
    ExpectRect(lines[2]->rect, {50, 782, 766, 782});
    EXPECT_EQ(lines[2]->strokeWidth, 1.0);
}

/// Where the images of a layout go: slot and destination, and the outline drawn after each.
struct ImageCase {
    const char* name;
    bool split;
    int width;
    int height;
    std::vector<ReportRect> destinations;  ///< by slot
};

class ReportImagePlacement : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ReportImagePlacement, ImagesAreFittedIntoTheirSquares) {
    const ImageCase& c = GetParam();
    ReportValues v = SampleValues();
    v.split = c.split;
    v.images[0] = {ImageKind::Grayscale, c.width, c.height};
    v.images[1] = {ImageKind::Simulated, c.width, c.height};
    const auto items = LayoutReportPage(v, ReportMode::Print);
    const auto images = OfKind(items, ReportItem::Kind::Image);
    ASSERT_EQ(images.size(), c.destinations.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(images[i]->slot, static_cast<int>(i));
        ExpectRect(images[i]->rect, c.destinations[i]);
        // Each image is outlined where it was drawn.
        const auto at = std::find_if(items.begin(), items.end(),
                                     [&](const ReportItem& it) { return &it == images[i]; });
        ASSERT_NE(at + 1, items.end());
        EXPECT_EQ((at + 1)->kind, ReportItem::Kind::Outline);
        ExpectRect((at + 1)->rect, c.destinations[i]);
    }
    EXPECT_TRUE(TextItem(items, "Grayscale Image").has_value());
    EXPECT_EQ(TextItem(items, "Simulated Image").has_value(), c.split);
    if (!c.split)
        ExpectRect(TextItem(items, "Grayscale Image")->rect, {50, 115, 766, 365});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportImagePlacement,
    ::testing::Values(
        ImageCase{"splitSquare", true, 1000, 1000, {{58, 140, 398, 480}, {418, 140, 758, 480}}},
        ImageCase{"singleSquare", false, 1000, 1000, {{238, 140, 578, 480}}},
        ImageCase{"splitWide", true, 3000, 1500, {{58, 225, 398, 395}, {418, 225, 758, 395}}},
        ImageCase{"singleWide", false, 3000, 1500, {{238, 225, 578, 395}}},
        ImageCase{"singleTall", false, 1500, 3000, {{323, 140, 493, 480}}},
        ImageCase{"tiny", false, 2, 1, {{238, 225, 578, 395}}}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

TEST(ReportLayout, AMissingImageKeepsItsCaption) {
    ReportValues v = SampleValues();
    v.images[1].width = v.images[1].height = 0;  // no engraved preview yet
    const auto items = LayoutReportPage(v, ReportMode::Print);
    const auto images = OfKind(items, ReportItem::Kind::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->slot, 0);
    EXPECT_TRUE(TextItem(items, "Engraved Image").has_value());
}

/// The texts whose values vary: what a value prints as.
struct ValueCase {
    const char* name;
    void (*change)(ReportValues&);
    const char* text;
};

class ReportValueTexts : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ReportValueTexts, ValuePrintsAs) {
    ReportValues v = SampleValues();
    GetParam().change(v);
    const auto items = LayoutReportPage(v, ReportMode::Print);
    EXPECT_TRUE(TextItem(items, GetParam().text).has_value()) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportValueTexts,
    ::testing::Values(
        ValueCase{"sizeAt300Dpi", [](ReportValues&) {},
                  "Image Size: 3000 W x 1500 H (pix)   /   10.00 W x 5.00 H (in)   @ 300 DPI"},
        ValueCase{"sizeWithoutDpi", [](ReportValues& v) { v.imageDpi = 0; },
                  "Image Size: 3000 W x 1500 H (pix)   /   0.00 W x 0.00 H (in)   @ 0 DPI"},
        ValueCase{"sizeNegativeDpi", [](ReportValues& v) { v.imageDpi = -5; },
                  "Image Size: 3000 W x 1500 H (pix)   /   0.00 W x 0.00 H (in)   @ -5 DPI"},
        ValueCase{"sizeOddDpi", [](ReportValues& v) { v.imageDpi = 254.4; },
                  "Image Size: 3000 W x 1500 H (pix)   /   11.79 W x 5.90 H (in)   @ 254 DPI"},
        ValueCase{"sizeInCentimetres",
                  [](ReportValues& v) {
                      v.unit = {2.54, "cm", "cm/s"};
                  },
                  "Image Size: 3000 W x 1500 H (pix)   /   25.40 W x 12.70 H (cm)   @ 300 DPI"},
        ValueCase{"sizeInMillimetres",
                  [](ReportValues& v) {
                      v.unit = {25.4, "mm", "mm/s"};
                  },
                  "Image Size: 3000 W x 1500 H (pix)   /   254.00 W x 127.00 H (mm)   @ 300 DPI"},
        ValueCase{"path", [](ReportValues&) {}, "File Path: /photos/dog.jpg"},
        ValueCase{"negative", [](ReportValues& v) { v.params.polarity = 1; }, "Polarity: Negative"},
        ValueCase{"otherPolarityIsPositive", [](ReportValues& v) { v.params.polarity = 2; },
                  "Polarity: Positive"},
        ValueCase{"mirrored", [](ReportValues& v) { v.params.mirrorEnabled = 3; }, "Mirrored: ON"},
        ValueCase{"noComments", [](ReportValues& v) { v.comments.clear(); },
                  "(No comments provided.)"},
        ValueCase{"power", [](ReportValues& v) { v.modelPower = 59.5; }, "Power: 60 Watts"},
        ValueCase{"percentagesTruncate",
                  [](ReportValues& v) {
                      v.params.speedPercent = 99.99f;
                      v.params.powerPercent = 0.5f;
                  },
                  "Speed / Power: 99% / 0%"},
        ValueCase{"gammaTwoDecimals", [](ReportValues& v) { v.params.gamma = 0.456f; },
                  "Gamma: 0.46"},
        ValueCase{"emptyModel", [](ReportValues& v) { v.modelName.clear(); },
                  "Machine: Test Make / "}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(ReportLayout, TheJobEstimateFollowsTheEngraverLines) {
    ReportValues v = SampleValues();
    v.engravingWidthInches = 10.0;
    v.engravingHeightInches = 5.0;
    v.linesPerPixel = 500.0 / 300.0;
    v.sizeUnit = SizeUnit::Millimetres;
    GcodeResult job;
    job.estimate.seconds = 187;
    job.estimate.head = {false, -2.5, 104.1, 0, 76.2};
    job.estimate.burn = {false, 0, 101.6, 0, 76.2};
    v.jobEstimate = job;
    const auto items = LayoutReportPage(v, ReportMode::Print);
    const double c3 = 50 + 2 * kThird;
    // Under the engraving's size and lines per pixel.
    const auto time = TextItem(items, "Job time (estimate): 3 min 07 s");
    ASSERT_TRUE(time);
    ExpectRect(time->rect, {70, 969, c3 - 10, 1219});
    EXPECT_EQ(time->role, ReportTextRole::Body);
    const auto extent = TextItem(items, "Job extent: 101.6 x 76.2 mm (head 106.6 x 76.2 mm)");
    ASSERT_TRUE(extent);
    ExpectRect(extent->rect, {70, 991, c3 - 10, 1241});
    ReportValues without = v;
    without.jobEstimate.reset();
    EXPECT_EQ(
        OfKind(items, ReportItem::Kind::Text).size(),
        OfKind(LayoutReportPage(without, ReportMode::Print), ReportItem::Kind::Text).size() + 2);

    // Without lines per pixel the job moves up; a job that cannot be written says why, and has
    // no extent.
    v.linesPerPixel = 0.0;
    v.jobEstimate->error = GcodeError::NoFeed;
    const auto refused = LayoutReportPage(v, ReportMode::Print);
    const auto why = TextItem(refused, "Job time (estimate): " + std::string(BuiltInText(41535)));
    ASSERT_TRUE(why);
    EXPECT_EQ(why->rect.top, 947);
    EXPECT_EQ(OfKind(refused, ReportItem::Kind::Text).size(),
              OfKind(items, ReportItem::Kind::Text).size() - 2);
}

TEST(ReportFormat, ProposedPdfPathFollowsThePhotograph) {
    AppSettings settings;
    settings.dataFolder = "/data/";
    EXPECT_EQ(ProposeReportPdfPath("/photos/dog.v2.jpg", settings), "/photos/dog.v2 (REPORT).pdf");
    EXPECT_EQ(ProposeReportPdfPath("Pasted Image (Clipboard)", settings),
              "/data/Pasted Image (Clipboard) (REPORT).pdf");
    EXPECT_EQ(ProposeReportPdfPath("", settings), "/data/Halvorn Report (REPORT).pdf");
}

}  // namespace
}  // namespace halvorn
