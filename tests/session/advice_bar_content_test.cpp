#include "session/window/advice_bar_content.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

/// A photo of width x height at `imageDpi` on the default engraver: 500 dpi, a 0.004 in spot,
/// resolutions 250 and 500.
EngravingAdvice OnTheDefaultEngraver(int width, int height, double imageDpi) {
    AdviceInput in;
    in.width = width;
    in.height = height;
    in.imageDpi = imageDpi;
    in.machineDpi = 500;
    in.spotSize = 0.004;
    in.resolutions = {250, 500};
    return EngravingAdvice(in);
}

TEST(AdviceBarContent, TheItemsThatMatterWarningsFirstThenTheRecommendation) {
    // The 96-dpi portrait: the lines warning, the spot notice, then the resample.
    const AdviceBarContent portrait =
        AdviceBarContentFor(OnTheDefaultEngraver(2449, 2449, 96), SizeUnit::Millimetres);
    EXPECT_EQ(portrait.severity, AdviceSeverity::Warning);
    EXPECT_TRUE(portrait.canResize);
    ASSERT_EQ(portrait.lines.size(), 3u);
    EXPECT_EQ(portrait.lines[0].rfind("5.21 engraved lines per image pixel", 0), 0u)
        << portrait.lines[0];
    EXPECT_EQ(portrait.lines[1].rfind("Spot ÷ line pitch 2.00 (spot 0.102 mm", 0), 0u)
        << portrait.lines[1];
    EXPECT_EQ(portrait.lines[2],
              "Recommended: resample to 2449 x 2449 pixels at 500 dpi (the "
              "engraving is then 124.4 x 124.4 mm).");

    // At 500 dpi only the spot is left: a notice, nothing to recommend.
    const AdviceBarContent resampled =
        AdviceBarContentFor(OnTheDefaultEngraver(1969, 1969, 500), SizeUnit::Inches);
    EXPECT_EQ(resampled.severity, AdviceSeverity::Notice);
    ASSERT_EQ(resampled.lines.size(), 1u);
    EXPECT_EQ(resampled.lines[0].rfind("Spot ÷ line pitch 2.00 (spot 0.0040 in", 0), 0u);

    // Facts alone make no bar; nor does an image without a machine resolution.
    AdviceInput fine;
    fine.width = fine.height = 1000;
    fine.imageDpi = fine.machineDpi = 254;
    fine.spotSize = 0.1 / 25.4;
    EXPECT_TRUE(AdviceBarContentFor(EngravingAdvice(fine), SizeUnit::Inches).lines.empty());
    AdviceInput unknown = fine;
    unknown.machineDpi = 0;
    const AdviceBarContent none = AdviceBarContentFor(EngravingAdvice(unknown), SizeUnit::Inches);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_FALSE(none.canResize);
}

TEST(AdviceBarContent, HiddenUntilTheAdviceChanges) {
    const AdviceBarContent portrait =
        AdviceBarContentFor(OnTheDefaultEngraver(2449, 2449, 96), SizeUnit::Millimetres);
    const AdviceBarContent resampled =
        AdviceBarContentFor(OnTheDefaultEngraver(1969, 1969, 500), SizeUnit::Millimetres);
    AdviceBarState state;
    EXPECT_FALSE(state.Shown());
    EXPECT_TRUE(state.Update(portrait));
    state.Hide();
    EXPECT_FALSE(state.Shown());
    EXPECT_FALSE(state.Update(portrait));  // the same advice again (a slider moved)
    EXPECT_TRUE(state.Update(resampled));  // another image: shown
    EXPECT_TRUE(state.Update(portrait));   // and the first one again too
    EXPECT_FALSE(state.Update(AdviceBarContent{}));
}

}  // namespace
}  // namespace halvorn
