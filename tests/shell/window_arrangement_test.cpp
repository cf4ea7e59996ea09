// Tiling and cascading the sessions in the frame's area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/window_arrangement.h"

namespace halvorn {
namespace {

TEST(TileRectangles, SplitTheAreaWithoutGaps) {
    const ScreenRect area{0, 0, 1000, 601};
    const auto rows = TileRectangles(3, area, true);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].height, 200);
    EXPECT_EQ(rows[2].top, 400);
    EXPECT_EQ(rows[2].Bottom(), 601);
    for (const ScreenRect& r : rows)
        EXPECT_EQ(r.width, 1000);
    const auto columns = TileRectangles(2, area, false);
    EXPECT_EQ(columns[1].left, 500);
    EXPECT_EQ(columns[1].Right(), 1000);
    EXPECT_TRUE(TileRectangles(0, area, false).empty());
}

struct CascadeCase {
    std::string name;
    int count;
    ScreenRect area;
    int step;
    /// Expected: the size of every window and the top-left corner of each.
    int width;
    int height;
    std::vector<std::pair<int, int>> corners;
};

class Cascade : public testing::TestWithParam<CascadeCase> {};

TEST_P(Cascade, TwoThirdsOfTheAreaOneTitleApart) {
    const CascadeCase& c = GetParam();
    const std::vector<ScreenRect> rects = CascadeRectangles(c.count, c.area, c.step);
    ASSERT_EQ(rects.size(), c.corners.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rects[i].width, c.width);
        EXPECT_EQ(rects[i].height, c.height);
        EXPECT_EQ(rects[i].left, c.corners[i].first);
        EXPECT_EQ(rects[i].top, c.corners[i].second);
        // Whole inside the area.
        EXPECT_GE(rects[i].left, c.area.left);
        EXPECT_GE(rects[i].top, c.area.top);
        EXPECT_LE(rects[i].Right(), c.area.Right());
        EXPECT_LE(rects[i].Bottom(), c.area.Bottom());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Cascade,
    testing::Values(
        CascadeCase{"ThreeSessionsInTheDefaultFrame",
                    3,
                    {0, 0, 1200, 750},
                    24,
                    800,
                    500,
                    {{0, 0}, {24, 24}, {48, 48}}},
        CascadeCase{
            "AreaNotAtTheOrigin", 2, {10, 100, 1500, 900}, 30, 1000, 600, {{10, 100}, {40, 130}}},
        // Room below for (750 - 500) / 100 = 2 more steps: the fourth starts again.
        CascadeCase{"StartsAgainBeforeLeavingTheArea",
                    5,
                    {0, 0, 1200, 750},
                    100,
                    800,
                    500,
                    {{0, 0}, {100, 100}, {200, 200}, {0, 0}, {100, 100}}},
        // Two thirds would be 400 x 300: too small to work in, so the floor holds.
        CascadeCase{
            "SmallAreaKeepsAUsableSize", 2, {0, 0, 900, 600}, 20, 640, 480, {{0, 0}, {20, 20}}},
        CascadeCase{
            "AreaSmallerThanTheFloorIsFilled", 2, {0, 0, 500, 400}, 20, 500, 400, {{0, 0}, {0, 0}}},
        CascadeCase{"NoStepStacksAtTheCorner", 2, {0, 0, 1200, 750}, 0, 800, 500, {{0, 0}, {0, 0}}},
        CascadeCase{"NoWindows", 0, {0, 0, 1200, 750}, 24, 0, 0, {}}),
    [](const testing::TestParamInfo<CascadeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace halvorn
