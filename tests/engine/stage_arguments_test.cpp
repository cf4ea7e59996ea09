#include "engine/stage_arguments.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/threshold.h"

namespace halvorn {
namespace {

struct BoxCase {
    const char* name;
    std::int32_t edgeExtent;
    int box;
};

class EdgeBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(EdgeBoxTest, KernelSizeFromTheExtent) {
    ProcessParameters p;
    p.edgeExtent = GetParam().edgeExtent;
    p.edgeStrength = 20;
    p.edgesEnabled = 1;
    const StageArguments a = DeriveStageArguments(p);
    EXPECT_EQ(a.edges.box, GetParam().box);
    EXPECT_NE(a.edges.box % 2, 0);
    EXPECT_EQ(a.edgesRun, GetParam().box >= 3);
}

INSTANTIATE_TEST_SUITE_P(
    Extents, EdgeBoxTest,
    ::testing::Values(
        BoxCase{"zero", 0, 1}, BoxCase{"one", 1, 3}, BoxCase{"fifty", 50, 65},
        BoxCase{"hundred", 100, 127}, BoxCase{"hundred_and_one", 101, 129},
        // Far outside the panel's range: the box saturates instead of wrapping.
        BoxCase{"largest", std::numeric_limits<std::int32_t>::max(), 2 * (1 << 29) + 1},
        BoxCase{"smallest", std::numeric_limits<std::int32_t>::min(), -2 * (1 << 29) + 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MixWeight, SaturatesFarOutsideThePanelRange) {
    EXPECT_EQ(MixWeight(std::numeric_limits<std::int32_t>::max()), 1 << 30);
    EXPECT_EQ(MixWeight(std::numeric_limits<std::int32_t>::min()), -(1 << 30));
    EXPECT_EQ(MixWeight(101), 129);
}

}  // namespace
}  // namespace halvorn
