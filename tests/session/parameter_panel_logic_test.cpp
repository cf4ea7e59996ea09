#include "session/core/parameter_panel_logic.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halvorn {
namespace {

struct EditCase {
    const char* name;
    PanelSlider slider;
    const char* text;
    std::optional<int> value;  ///< empty: the edit shows the slider again, nothing is sent
};

class SliderEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(SliderEditTest, EnterClampsAndMakesTheExtentOdd) {
    const EditCase& c = GetParam();
    EXPECT_EQ(SliderEditValue(c.slider, c.text), c.value);

    ParameterPanelLogic logic;
    logic.SetSliderPosition(c.slider, 7);
    EXPECT_EQ(logic.EnterSliderText(c.slider, c.text), c.value.has_value());
    EXPECT_EQ(logic.SliderPosition(c.slider), c.value.value_or(7));
    EXPECT_EQ(logic.SliderText(c.slider), std::to_string(c.value.value_or(7)));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SliderEditTest,
    ::testing::Values(EditCase{"extent_40_becomes_41", PanelSlider::Extent, "40", 41},
                      EditCase{"extent_100_becomes_99", PanelSlider::Extent, "100", 99},
                      EditCase{"extent_0_becomes_1", PanelSlider::Extent, "0", 1},
                      EditCase{"extent_250_clamped_then_99", PanelSlider::Extent, "250", 99},
                      EditCase{"extent_odd_kept", PanelSlider::Extent, "37", 37},
                      EditCase{"extent_negative_clamped_to_1", PanelSlider::Extent, " -9", 1},
                      EditCase{"leading_blanks_trailing_text", PanelSlider::Screen, "  42 px", 42},
                      EditCase{"sign_allowed", PanelSlider::Strength, "+17", 17},
                      EditCase{"strength_clamped_low", PanelSlider::Strength, "-150", -100},
                      EditCase{"density_negative", PanelSlider::Density, "-35", -35},
                      EditCase{"threshold_clamped_high", PanelSlider::Threshold, "300", 255},
                      EditCase{"power_clamped", PanelSlider::Power, "101", 100},
                      EditCase{"letters", PanelSlider::Speed, "abc", std::nullopt},
                      EditCase{"empty", PanelSlider::NoiseGain, "", std::nullopt},
                      EditCase{"sign_only", PanelSlider::Strength, "-", std::nullopt},
                      EditCase{"two_signs", PanelSlider::Strength, "--5", std::nullopt},
                      EditCase{"too_large_for_an_int", PanelSlider::Threshold, "99999999999",
                               std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParameterPanelLogicTest, TheExtentSliderSendsAnOddExtentWhileItsEditShowsThePosition) {
    ParameterPanelLogic logic;
    for (int position : {0, 40, 41, 100}) {
        SCOPED_TRACE(position);
        logic.SetSliderPosition(PanelSlider::Extent, position);
        EXPECT_EQ(logic.SliderText(PanelSlider::Extent), std::to_string(position));
        EXPECT_EQ(logic.Update().edgeExtent, position % 2 == 0 ? position + 1 : position);
    }
    logic.SetSliderPosition(PanelSlider::Extent, 140);  // past the range
    EXPECT_EQ(logic.SliderPosition(PanelSlider::Extent), 100);
}

TEST(ParameterPanelLogicTest, MachineDpiEditAndTheValueSent) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case& c : {Case{"5", "10"}, Case{"letters", "300"}, Case{" 600 dpi", "600"},
                          Case{"-20", "10"}, Case{"", "300"}, Case{"10", "10"}}) {
        SCOPED_TRACE(c.typed);
        ParameterPanelLogic logic;
        logic.EnterMachineDpiText(c.typed);
        EXPECT_EQ(logic.MachineDpiText(), c.shown);
        EXPECT_EQ(logic.Update().machineDpi, std::atof(c.shown));
    }
    // Without Enter the text as typed is sent: a real number, 300 when unreadable or not positive.
    struct Sent {
        const char* text;
        double dpi;
    };
    for (const Sent& s : {Sent{"254.5", 254.5}, Sent{"5", 5.0}, Sent{"0", 300.0}, Sent{"-3", 300.0},
                          Sent{"x", 300.0}, Sent{" 1e3", 1000.0}, Sent{"inf", 300.0},
                          Sent{"nan", 300.0}, Sent{"--5", 300.0}}) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(MachineDpiFromText(s.text), s.dpi);
    }
}

struct LoadCase {
    const char* name;
    float gamma;
    std::int32_t black;
    std::int32_t white;
    double black_marker;
    double white_marker;
    const char* gamma_text;
};

class LoadingRuleTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadingRuleTest, MarkersAndTexts) {
    const LoadCase& c = GetParam();
    ProcessParameters p;
    p.gamma = c.gamma;
    p.black = c.black;
    p.white = c.white;
    ParameterPanelLogic logic;
    logic.Load(p);
    EXPECT_EQ(logic.Markers().black, c.black_marker);
    EXPECT_EQ(logic.Markers().white, c.white_marker);
    EXPECT_EQ(logic.GammaText(), c.gamma_text);
    const ParameterUpdate u = logic.Update();
    EXPECT_EQ(u.black, c.black_marker);
    EXPECT_EQ(u.white, c.white_marker);
}

INSTANTIATE_TEST_SUITE_P(
    Loading, LoadingRuleTest,
    ::testing::Values(LoadCase{"plain", 2.2f, 10, 240, 10, 240, "2.20"},
                      LoadCase{"gamma_zero_opens_with_1", 0.0f, 10, 240, 10, 240, "1.00"},
                      LoadCase{"gamma_negative_opens_with_1", -3.0f, 0, 255, 0, 255, "1.00"},
                      LoadCase{"negative_black_is_0", 1.0f, -5, 200, 0, 200, "1.00"},
                      LoadCase{"white_above_255_is_255", 1.0f, 0, 300, 0, 255, "1.00"},
                      LoadCase{"negative_white_is_255", 1.0f, 0, -1, 0, 255, "1.00"},
                      // The markers keep t in [0.01, 0.99]: gamma cannot leave 0.15 .. 68.97.
                      LoadCase{"tiny_gamma_limited", 0.05f, 0, 255, 0, 255, "0.15"},
                      LoadCase{"black_equals_white", 1.7f, 128, 128, 128, 128, "1.00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParameterPanelLogicTest, LoadingTruncatesAndClampsTheSliderFields) {
    ProcessParameters p;
    p.edgeExtent = 40;
    p.edgeStrength = -250;
    p.edDensity = 33;
    p.noiseGain = 7;
    p.screenWeight = 60;
    p.thresholdLevel = 300;
    p.powerPercent = 55.9f;
    p.speedPercent = 1e20f;
    p.machineDpi = 299.9f;
    p.polarity = 1;
    p.mirrorEnabled = 1;
    p.edgesEnabled = 0;
    ParameterPanelLogic logic;
    logic.SetImageDpi(150);
    logic.Load(p);
    EXPECT_EQ(logic.SliderPosition(PanelSlider::Extent), 40);
    EXPECT_EQ(logic.SliderPosition(PanelSlider::Strength), -100);
    EXPECT_EQ(logic.SliderPosition(PanelSlider::Threshold), 255);
    EXPECT_EQ(logic.SliderPosition(PanelSlider::Power), 55);
    EXPECT_EQ(logic.SliderPosition(PanelSlider::Speed), 100);
    EXPECT_EQ(logic.MachineDpiText(), "299");
    EXPECT_EQ(logic.ImageDpiText(), "150");  // a reload keeps the image DPI

    const ParameterUpdate u = logic.Update();
    EXPECT_EQ(u.edgeExtent, 41);
    EXPECT_EQ(u.edgeStrength, -100.0f);
    EXPECT_EQ(u.density, 33.0f);
    EXPECT_EQ(u.noiseGain, 7.0f);
    EXPECT_EQ(u.screenWeight, 60);
    EXPECT_EQ(u.threshold, 255);
    EXPECT_EQ(u.power, 55);
    EXPECT_EQ(u.machineDpi, 299.0);
    EXPECT_TRUE(u.reversePolarity);
    EXPECT_TRUE(u.mirrorEnabled);
    EXPECT_FALSE(u.edgesEnabled);
    EXPECT_EQ(ReloadUpdate(p).edgeExtent, 41);

    p.machineDpi = 0.0f;
    logic.Load(p);
    EXPECT_EQ(logic.MachineDpiText(), "0");
    EXPECT_EQ(logic.Update().machineDpi, 300.0);
}

TEST(ParameterPanelLogicTest, TheUpdatesGammaRoundTripsThroughTheMarkers) {
    for (float gamma : {0.5f, 1.0f, 1.4f, 2.2f, 3.7f}) {
        SCOPED_TRACE(gamma);
        ProcessParameters p;
        p.gamma = gamma;
        p.black = 12;
        p.white = 230;
        EXPECT_EQ(static_cast<float>(ReloadUpdate(p).gamma), gamma);
    }
}

TEST(ParameterPanelLogicTest, RestoreKeepsTheImageDpiTakesTheMachinesDpiAndResetsTheRest) {
    AppSettings committed;
    committed.model.dpi = 600;
    committed.params.machineDpi = 254;
    committed.params.imageDpiX = committed.params.imageDpiY = 300;
    committed.params.thresholdLevel = 90;
    committed.params.gamma = 1.8f;

    ParameterPanelLogic logic;
    logic.Load(committed.params);
    logic.SetImageDpi(72);  // resampled since the commit
    logic.SetSliderPosition(PanelSlider::Threshold, 200);
    logic.EnterMachineDpiText("1000");
    logic.SetFlag(PanelFlag::Screen, false);

    const AppSettings restored = logic.RestoreRecord(committed);
    EXPECT_EQ(restored.params.imageDpiX, 72.0f);
    EXPECT_EQ(restored.params.imageDpiY, 72.0f);
    EXPECT_EQ(restored.params.machineDpi, 600.0f);
    logic.Load(restored.params);
    EXPECT_EQ(logic.ImageDpiText(), "72");
    EXPECT_EQ(logic.MachineDpiText(), "600");
    EXPECT_EQ(logic.SliderPosition(PanelSlider::Threshold), 90);
    EXPECT_TRUE(logic.Flag(PanelFlag::Screen));
    EXPECT_EQ(logic.GammaText(), "1.80");
}

TEST(ParameterPanelLogicTest, VerticalScaleIsTheThirdThenSecondThenLargestPositiveBin) {
    struct Case {
        const char* name;
        std::vector<double> bins;
        double expected;
    };
    for (const Case& c :
         {Case{"third", {5, 90, 7, 0, 40}, 7}, Case{"duplicates_count", {9, 9, 9, 1}, 9},
          Case{"second_when_third_is_0", {0, 4, 0, 8}, 4}, Case{"largest_when_alone", {0, 0, 6}, 6},
          Case{"all_zero", {0, 0, 0, 0}, 1}, Case{"none", {}, 1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InitialVerticalMaximum(c.bins), c.expected);
        ParameterPanelLogic logic;
        logic.SetHistogram(c.bins);
        EXPECT_EQ(logic.VerticalMaximum(), c.expected);
        EXPECT_EQ(logic.InitialMaximum(), c.expected);
    }
}

/// A client area of 286 × 96: plot width 256, base line at 76.
constexpr int kW = 286;
constexpr int kH = 96;

ParameterPanelLogic LogicWithLevels(int black, int white) {
    ParameterPanelLogic logic;
    std::vector<double> bins(256, 10.0);
    logic.SetHistogram(bins);
    ProcessParameters p;
    p.black = black;
    p.white = white;
    p.gamma = 1.0f;
    logic.Load(p);
    return logic;
}

TEST(ParameterPanelLogicTest, PlotCoordinates) {
    const ParameterPanelLogic logic = LogicWithLevels(0, 255);
    const HistogramGeometry g = logic.Geometry(kW, kH);
    EXPECT_EQ(g.BaseLine(), 76);
    EXPECT_EQ(g.MarkerX(0), 15);
    EXPECT_EQ(g.MarkerX(255), 15 + 256);
    EXPECT_EQ(g.MarkerX(127.5), 15 + 128);
    EXPECT_EQ(g.BinX(0), 15);
    EXPECT_EQ(g.BinX(51), 15 + static_cast<int>(51 * (256.0 / 255.0)));
    EXPECT_DOUBLE_EQ(g.ValueAt(15 + 128), 127.5);

    // A bin above the vertical maximum is held at the top; the outline is closed on the base.
    std::vector<double> bins(256, 0.0);
    bins[0] = 5;
    bins[1] = 5;
    bins[2] = 5;
    bins[3] = 50;
    ParameterPanelLogic tall;
    tall.SetHistogram(bins);
    const HistogramPicture picture = tall.Picture(kW, kH);
    ASSERT_EQ(picture.polygon.size(), 258u);
    EXPECT_EQ(picture.polygon.front(), (PlotPoint{15, 76}));
    EXPECT_EQ(picture.polygon[1], (PlotPoint{15, 0}));  // 5 of 5: full height
    EXPECT_EQ(picture.polygon[4].y, 0);                 // 50 of 5: held at the top
    EXPECT_EQ(picture.polygon[5].y, 76);                // empty bin on the base line
    EXPECT_EQ(picture.polygon.back(), (PlotPoint{tall.Geometry(kW, kH).BinX(255), 76}));
    // Nothing to fill in a control too narrow or without bins.
    EXPECT_TRUE(tall.Picture(30, kH).polygon.empty());
    EXPECT_TRUE(ParameterPanelLogic().Picture(kW, kH).polygon.empty());
}

TEST(ParameterPanelLogicTest, DrawingOrderFollowsTheMiddleMarker) {
    using M = HistogramMarker;
    const auto dark = LogicWithLevels(0, 200).Picture(kW, kH);  // middle 100
    EXPECT_EQ(dark.order, (std::array<M, 4>{M::Black, M::Middle, M::White, M::VerticalMaximum}));
    const auto bright = LogicWithLevels(100, 255).Picture(kW, kH);  // middle 177.5
    EXPECT_EQ(bright.order, (std::array<M, 4>{M::White, M::Middle, M::Black, M::VerticalMaximum}));
    // Vertical maximum at half of twice the starting value: half-way up.
    EXPECT_EQ(dark.triangles[3][0], (PlotPoint{17, 76 - 38}));
}

TEST(ParameterPanelLogicTest, BlackStopsOneBelowWhiteAndCarriesTheMiddle) {
    ParameterPanelLogic logic = LogicWithLevels(0, 200);
    const HistogramGeometry g = logic.Geometry(kW, kH);
    ASSERT_EQ(logic.PressAt(g.MarkerX(0), 80, kW, kH), HistogramMarker::Black);
    EXPECT_TRUE(logic.DragTo(g.MarkerX(50), 80, kW, kH));
    const double black = g.ValueAt(g.MarkerX(50));
    EXPECT_DOUBLE_EQ(logic.Markers().black, black);
    EXPECT_DOUBLE_EQ(logic.Markers().middle, 0.5 * (200 - black) + black);
    EXPECT_EQ(logic.GammaText(), "1.00");
    EXPECT_TRUE(logic.DragTo(kW + 40, 80, kW, kH));  // far past the white marker
    EXPECT_DOUBLE_EQ(logic.Markers().black, 199.0);
    EXPECT_DOUBLE_EQ(logic.Markers().middle, 199.5);
    EXPECT_TRUE(logic.Release());
    EXPECT_EQ(logic.Dragged(), HistogramMarker::None);
}

TEST(ParameterPanelLogicTest, WhiteAndMiddleStayWithinTheLevels) {
    ParameterPanelLogic logic = LogicWithLevels(100, 255);
    const HistogramGeometry g = logic.Geometry(kW, kH);
    ASSERT_EQ(logic.PressAt(g.MarkerX(255), 80, kW, kH), HistogramMarker::White);
    logic.DragTo(0, 80, kW, kH);
    EXPECT_DOUBLE_EQ(logic.Markers().white, 101.0);
    EXPECT_DOUBLE_EQ(logic.Markers().middle, 100.5);
    logic.Release();

    logic = LogicWithLevels(50, 150);
    ASSERT_EQ(logic.PressAt(g.MarkerX(100), 80, kW, kH), HistogramMarker::Middle);
    logic.DragTo(g.MarkerX(125), 80, kW, kH);
    EXPECT_NEAR(logic.Markers().middle, 125, 1.0);
    EXPECT_GT(logic.Gamma(), 1.0);  // t above one half
    logic.DragTo(kW, 80, kW, kH);
    EXPECT_DOUBLE_EQ(logic.Markers().middle, 150.0);
    EXPECT_EQ(logic.GammaText(), "68.97");  // t held at 0.99
}

TEST(ParameterPanelLogicTest, TheVerticalMaximumMarkerScalesWithoutSending) {
    ParameterPanelLogic logic = LogicWithLevels(0, 255);  // starting maximum 10
    const HistogramPicture before = logic.Picture(kW, kH);
    const PlotPoint tip = before.triangles[3][0];
    ASSERT_EQ(logic.PressAt(tip.x - 5, tip.y, kW, kH), HistogramMarker::VerticalMaximum);
    EXPECT_FALSE(logic.DragTo(tip.x, 0, kW, kH));  // top: twice the starting value
    EXPECT_DOUBLE_EQ(logic.VerticalMaximum(), 20.0);
    EXPECT_FALSE(logic.DragTo(tip.x, kH, kW, kH));  // below the base: 5 %
    EXPECT_DOUBLE_EQ(logic.VerticalMaximum(), 1.0);
    EXPECT_FALSE(logic.Release());
    EXPECT_EQ(logic.PressAt(kW / 2, 10, kW, kH), HistogramMarker::None);
    EXPECT_FALSE(logic.DragTo(20, 10, kW, kH));
}

}  // namespace
}  // namespace halvorn
