#include "engine/threshold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gray_images.h"

namespace halvorn {
namespace {

using testing::GrayRecord;
using testing::RandomGray;

struct WeightCase {
    const char* name;
    int screenWeight;
    int w;
    std::vector<int> mixed;  // of gray {0, 100, 200, 255} with screened {255, 0, 255, 0}
};

void PrintTo(const WeightCase& c, std::ostream* os) {
    *os << c.name;
}

class MixWeightTest : public ::testing::TestWithParam<WeightCase> {};

TEST_P(MixWeightTest, WeightAndMixedValues) {
    const WeightCase& c = GetParam();
    ASSERT_EQ(MixWeight(c.screenWeight), c.w);
    const std::uint8_t gray[4] = {0, 100, 200, 255};
    std::uint8_t screened[4] = {255, 0, 255, 0};
    MixRow(gray, screened, 4, c.w);
    EXPECT_EQ(std::vector<int>(screened, screened + 4), c.mixed);
}

INSTANTIATE_TEST_SUITE_P(
    Weights, MixWeightTest,
    ::testing::Values(WeightCase{"None", 0, 0, {0, 100, 200, 255}},
                      // 50 × 0.01 × 128 = 64: (g + s) / 2 rounded down.
                      WeightCase{"Half", 50, 64, {127, 50, 227, 127}},
                      // 33 × 0.01 × 128 = 42.24, truncated: (86 g + 42 s) >> 7.
                      WeightCase{"Third", 33, 42, {83, 67, 218, 171}},
                      WeightCase{"Full", 100, 128, {255, 0, 255, 0}},
                      WeightCase{"AlmostFull", 99, 126, {251, 1, 254, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<int> Bits(const BitmapRecord& bits, int r) {
    std::vector<int> out;
    for (int x = 0; x < bits.Width(); ++x)
        out.push_back((bits.Row(r)[x >> 3] >> (7 - (x & 7))) & 1);
    return out;
}

TEST(MixThreshold, FullWeightEqualsTheScreenBelowLevel255) {
    const BitmapRecord gray = RandomGray(21, 9, 1);
    const BitmapRecord screened =
        GrayRecord(21, 9, [](int x, int r) { return (x * 7 + r * 3) % 5 < 2 ? 255 : 0; });
    for (const int level : {0, 1, 128, 254}) {
        SCOPED_TRACE("level " + std::to_string(level));
        BitmapRecord mixed;
        ASSERT_TRUE(MixThreshold(gray, screened, 128, level, mixed));
        BitmapRecord plain;
        ASSERT_TRUE(Threshold(screened, level, plain));
        EXPECT_EQ(mixed.pixels, plain.pixels);
    }
}

TEST(MixThreshold, NoWeightEqualsTheThresholdOfTheGray) {
    const BitmapRecord gray = RandomGray(21, 9, 2);
    const BitmapRecord screened = RandomGray(21, 9, 3);
    for (const int level : {0, 77, 128, 255}) {
        SCOPED_TRACE("level " + std::to_string(level));
        BitmapRecord mixed;
        ASSERT_TRUE(MixThreshold(gray, screened, 0, level, mixed));
        BitmapRecord plain;
        ASSERT_TRUE(Threshold(gray, level, plain));
        EXPECT_EQ(mixed.pixels, plain.pixels);
    }
}

TEST(Threshold, ExtremeLevelsAndPadding) {
    const int values[10] = {0, 1, 127, 128, 200, 254, 255, 255, 0, 9};
    const BitmapRecord gray = GrayRecord(
        10, 2, [&](int x, int) { return values[x]; }, 254);
    BitmapRecord all;
    ASSERT_TRUE(Threshold(gray, 255, all));
    EXPECT_EQ(Bits(all, 0), std::vector<int>(10, 0)) << "nothing exceeds 255";
    BitmapRecord some;
    ASSERT_TRUE(Threshold(gray, 0, some));
    EXPECT_EQ(Bits(some, 1), (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 1, 0, 1}));
    EXPECT_EQ(some.BitsPerPixel(), 1);
    EXPECT_EQ(some.stride, 4u);
    EXPECT_EQ(some.DpiX(), 254);
    // Width 10: bytes 0 and 1 carry the pixels; the low 6 bits of byte 1, bytes 2 and 3 are 0.
    EXPECT_EQ(some.Row(0)[1] & 0x3F, 0);
    EXPECT_EQ(some.Row(0)[2], 0);
    EXPECT_EQ(some.Row(0)[3], 0);
    InvertBits(some.pixels.data(), 10, 2);
    EXPECT_EQ(Bits(some, 1), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(some.Row(1)[1] & 0x3F, 0);
    EXPECT_EQ(some.Row(1)[2], 0);
}

TEST(Mix, RefusesImagesOfDifferentShapes) {
    const BitmapRecord gray = RandomGray(8, 8, 1);
    BitmapRecord other = RandomGray(9, 8, 2);
    EXPECT_FALSE(Mix(gray, other, 64));
    BitmapRecord out;
    EXPECT_FALSE(MixThreshold(gray, other, 64, 128, out));
}

}  // namespace
}  // namespace halvorn
