#include <gtest/gtest.h>

#include "session/window/dialogs/centre_dialog.h"

namespace halvorn {
namespace {

struct CentreCase {
    const char* name;
    ScreenRect reference;
    int width;
    int height;
    std::optional<ScreenRect> work;
    ScreenPoint expected;
};

class CentreDialogTable : public testing::TestWithParam<CentreCase> {};

TEST_P(CentreDialogTable, PlacesTheDialog) {
    const CentreCase& c = GetParam();
    EXPECT_EQ(CentreDialogPosition(c.reference, c.width, c.height, c.work), c.expected);
}

const ScreenRect kWork{0, 0, 1920, 1040};

INSTANTIATE_TEST_SUITE_P(
    Cases, CentreDialogTable,
    testing::Values(
        CentreCase{"CentredOnTheReference", {100, 100, 800, 600}, 300, 200, kWork, {350, 300}},
        // (801 - 300) / 2 = 250 with integer division.
        CentreCase{"IntegerDivision", {0, 0, 801, 601}, 300, 200, kWork, {250, 200}},
        CentreCase{
            "ReferencePartlyOffTheRightEdge", {1700, 200, 800, 600}, 400, 300, kWork, {1520, 350}},
        CentreCase{"ReferenceOffTheLeftAndTop", {-600, -500, 800, 600}, 400, 300, kWork, {0, 0}},
        CentreCase{"ReferenceBelowTheBottom", {200, 900, 800, 600}, 400, 300, kWork, {400, 740}},
        CentreCase{"SecondMonitorWorkArea",
                   {2000, 100, 1000, 800},
                   300,
                   200,
                   ScreenRect{1920, 0, 1280, 1024},
                   {2350, 400}},
        // Raised to the left edge, then lowered to the right one: the right edge wins.
        CentreCase{"DialogWiderThanTheWorkArea",
                   {0, 0, 1000, 800},
                   1200,
                   200,
                   ScreenRect{0, 0, 1000, 800},
                   {-200, 300}},
        CentreCase{"NoWorkArea", {1700, 200, 800, 600}, 400, 300, std::nullopt, {1900, 350}},
        CentreCase{"WorkAreaWithOffset",
                   {0, 0, 300, 300},
                   200,
                   200,
                   ScreenRect{0, 40, 1920, 1000},
                   {50, 50}}),
    [](const testing::TestParamInfo<CentreCase>& info) { return info.param.name; });

}  // namespace
}  // namespace halvorn
