#include "engine/threshold.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvorn {
namespace {

BitmapRecord GrayOf(int width, int height, std::uint8_t (*value)(int x, int y)) {
    BitmapRecord r;
    EXPECT_TRUE(r.Init(width, height, 8, 300, 300));
    EXPECT_TRUE(r.AllocatePixels());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            r.Row(y)[x] = value(x, y);
    }
    return r;
}

bool Bit(const BitmapRecord& r, int x, int y) {
    return (r.Row(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

TEST(MixWeight, Truncates) {
    EXPECT_EQ(MixWeight(100), 128);
    EXPECT_EQ(MixWeight(0), 0);
    EXPECT_EQ(MixWeight(50), 64);
    EXPECT_EQ(MixWeight(33), 42);
}

TEST(Threshold, LevelsAndPadding) {
    const auto gray = GrayOf(10, 2, [](int x, int y) { return std::uint8_t(x * 28 + y); });
    BitmapRecord out;
    ASSERT_TRUE(Threshold(gray, {.level = 127}, out));
    EXPECT_EQ(out.BitsPerPixel(), 1);
    EXPECT_EQ(out.stride, 4u);
    EXPECT_EQ(out.DpiX(), 300);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(Bit(out, x, 0), x * 28 > 127) << x;
    EXPECT_EQ(out.Row(0)[1] & 0x3F, 0);  // padding bits of byte 1
    EXPECT_EQ(out.Row(0)[2], 0);
    EXPECT_EQ(out.Row(0)[3], 0);

    ASSERT_TRUE(Threshold(gray, {.level = 255}, out));
    for (int x = 0; x < 10; ++x)
        EXPECT_FALSE(Bit(out, x, 1));
    ASSERT_TRUE(Threshold(gray, {.level = 0}, out));
    EXPECT_FALSE(Bit(out, 0, 0));  // value 0 is not above 0
    EXPECT_TRUE(Bit(out, 0, 1));
    EXPECT_TRUE(Bit(out, 9, 1));
}

TEST(Mix, WeightsBlendAsIntegers) {
    const auto gray = GrayOf(3, 1, [](int, int) { return std::uint8_t(200); });
    struct Case {
        int w;
        std::uint8_t screened;
        std::uint8_t want;
    };
    for (const Case& c : {Case{0, 0, 200}, Case{128, 0, 0}, Case{128, 255, 255}, Case{64, 0, 100},
                          Case{42, 255, (86 * 200 + 42 * 255) >> 7}}) {
        SCOPED_TRACE(c.w);
        auto screened = GrayOf(3, 1, [](int, int) { return std::uint8_t(0); });
        for (int x = 0; x < 3; ++x)
            screened.Row(0)[x] = c.screened;
        ASSERT_TRUE(Mix(gray, screened, {.mixWeight = c.w}));
        EXPECT_EQ(screened.BitsPerPixel(), 8);
        EXPECT_EQ(screened.Row(0)[1], c.want);
    }
}

TEST(MixThreshold, EndWeightsEqualScreenOrThreshold) {
    const auto gray =
        GrayOf(17, 3, [](int x, int y) { return std::uint8_t((x * 37 + y * 91) % 256); });
    const auto screened =
        GrayOf(17, 3, [](int x, int y) { return std::uint8_t(((x + y) % 3) ? 255 : 0); });
    BitmapRecord mixed, plain;
    ASSERT_TRUE(MixThreshold(gray, screened, {.level = 100, .mixWeight = 0}, mixed));
    ASSERT_TRUE(Threshold(gray, {.level = 100}, plain));
    EXPECT_EQ(mixed.pixels, plain.pixels);
    for (int level : {0, 127, 254}) {
        ASSERT_TRUE(MixThreshold(gray, screened, {.level = level, .mixWeight = 128}, mixed));
        ASSERT_TRUE(Threshold(screened, {.level = level}, plain));
        EXPECT_EQ(mixed.pixels, plain.pixels) << level;
    }
    const auto other = GrayOf(16, 3, [](int, int) { return std::uint8_t(0); });
    EXPECT_FALSE(MixThreshold(gray, other, {.level = 10, .mixWeight = 64}, mixed));
}

TEST(InvertBits, FlipsOnlyPixelsInsideTheWidth) {
    for (int width : {1, 7, 8, 10, 33}) {
        SCOPED_TRACE(width);
        const std::uint32_t stride = BmpStride(static_cast<std::uint32_t>(width), 1);
        std::vector<std::uint8_t> px(stride * 2, 0);
        px[0] = 0x80;
        InvertBits(px.data(), width, 2);
        for (int row = 0; row < 2; ++row) {
            for (int x = 0; x < static_cast<int>(stride) * 8; ++x) {
                const bool bit = (px[row * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
                const bool expected = x < width && !(row == 0 && x == 0);
                ASSERT_EQ(bit, expected) << "row " << row << " x " << x;
            }
        }
    }
}

}  // namespace
}  // namespace halvorn
