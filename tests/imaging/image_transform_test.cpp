/*
 * Checks scaling against small images whose results can be worked out by hand, and flipping
 * against a coordinate formula applied to every pixel. Each test describes source pixels it holds
 * itself through a PixelView and receives the result in a PixelBuffer. The flip tests go further:
 * they fill a buffer from a QImage, flip its view, and wrap both views as QImages to compare
 * colours independently of the layout.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/imaging/imaging.h"
#include "engine/imaging/qt_imaging.h"
#include "image_test_support.h"

namespace halvorn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The stride equals the width because the rows have no padding. The view is made from a pointer
// into the vector, which must stay alive and unresized while the view is used.
PixelView GrayView(const Bytes& pixels, int width, int height) {
    return {pixels.data(), width, height, width, PixelLayout::Gray8};
}

TEST(ScalePixels, ReductionAveragesTheAreaEachTargetPixelCovers) {
    // 2 × 2 blocks of 10, 30, 50, 70: each target pixel of a halving is their mean, 40;
    // point sampling would give one of the four values instead.
    Bytes source(16);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            source[std::size_t(4 * y + x)] = std::uint8_t(10 + 20 * (2 * (y % 2) + x % 2));
    }
    PixelBuffer half;
    ASSERT_TRUE(ScalePixels(GrayView(source, 4, 4), 2, 2, half));
    EXPECT_EQ(half.layout, PixelLayout::Gray8);
    EXPECT_EQ(half.pixels, (Bytes{40, 40, 40, 40}));

    // All sixteen pixels fall into one target pixel. They are four equal blocks, so the mean is
    // again 40.
    PixelBuffer one;
    ASSERT_TRUE(ScalePixels(GrayView(source, 4, 4), 1, 1, one));
    EXPECT_EQ(one.pixels, Bytes{40});
}

TEST(ScalePixels, ReductionByAnUnevenFactorWeighsPartialPixels) {
    // Three pixels 0, 90, 180 into two: the outer source pixels count fully, the middle one
    // half for each, so the results lie strictly between the neighbours.
    const Bytes source = {0, 90, 180};
    PixelBuffer out;
    ASSERT_TRUE(ScalePixels(GrayView(source, 3, 1), 2, 1, out));
    ASSERT_EQ(out.pixels.size(), 2u);
    // Each target pixel covers 1.5 source pixels: (0 + 90 / 2) / 1.5 = 30 and (90 / 2 + 180) / 1.5
    // = 150. The tolerance leaves room for rounding of the weights.
    EXPECT_NEAR(out.pixels[0], 30, 2);
    EXPECT_NEAR(out.pixels[1], 150, 2);
}

TEST(ScalePixels, EnlargementInterpolatesSmoothly) {
    const Bytes source = {0, 200};
    PixelBuffer out;
    ASSERT_TRUE(ScalePixels(GrayView(source, 2, 1), 8, 1, out));
    ASSERT_EQ(out.pixels.size(), 8u);
    // The ends must keep the source values exactly, without overshoot or blending with anything
    // outside the image.
    EXPECT_EQ(out.pixels.front(), 0);
    EXPECT_EQ(out.pixels.back(), 200);
    // A nearest-pixel copy would also pass the checks of the ends and of the order, so the count
    // is what tells them apart. Linear interpolation between pixel centres gives 0, 0, 25, 75,
    // 125, 175, 200, 200, which is four values in between.
    int between = 0;
    for (std::size_t i = 1; i < out.pixels.size(); ++i) {
        EXPECT_GE(out.pixels[i], out.pixels[i - 1]) << "monotonic at " << i;
        between += out.pixels[i] > 0 && out.pixels[i] < 200;
    }
    EXPECT_GE(between, 3) << "intermediate values, not a copy of the nearest pixel";
}

TEST(ScalePixels, AlphaIsAveragedPremultiplied) {
    // Opaque red beside invisible blue: the mean is red at half opacity; straight averaging
    // would give purple.
    alignas(4) const std::uint8_t bgra[] = {0, 0, 255, 255, 255, 0, 0, 0};
    PixelBuffer out;
    ASSERT_TRUE(ScalePixels({bgra, 2, 1, 8, PixelLayout::Bgra32}, 1, 1, out));
    ASSERT_EQ(out.pixels.size(), 4u);
    EXPECT_EQ(out.pixels[0], 0) << "no blue";
    EXPECT_EQ(out.pixels[2], 255);
    EXPECT_NEAR(out.pixels[3], 128, 1);
}

TEST(ScalePixels, KeepsTheLayoutAndRejectsBadSizes) {
    alignas(4) const std::uint8_t pixels[64] = {};
    struct Row {
        const char* name;
        PixelView view;
        int width, height;
        ImagingError error;
    };
    // The first row shrinks the width while it enlarges the height. The invalid view has a stride
    // of 3 for 4 gray pixels. The last target has 23171 × 23171 = 536,895,241 pixels, just over
    // 2^29 = 536,870,912, and is refused although gray needs a single byte per pixel.
    const Row rows[] = {
        {"bgr24", {pixels, 4, 2, 12, PixelLayout::Bgr24}, 3, 5, ImagingError::None},
        {"premultiplied",
         {pixels, 2, 2, 8, PixelLayout::Bgra32Premultiplied},
         1,
         1,
         ImagingError::None},
        {"mono", {pixels, 12, 3, 2, PixelLayout::Mono1}, 6, 2, ImagingError::None},
        {"same_size", {pixels, 4, 2, 4, PixelLayout::Gray8}, 4, 2, ImagingError::None},
        {"zero_target", {pixels, 4, 2, 4, PixelLayout::Gray8}, 0, 2, ImagingError::InvalidArgument},
        {"invalid_view",
         {pixels, 4, 2, 3, PixelLayout::Gray8},
         2,
         2,
         ImagingError::InvalidArgument},
        {"target_over_the_rule",
         {pixels, 4, 2, 4, PixelLayout::Gray8},
         23171,
         23171,
         ImagingError::TooLarge},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PixelBuffer out;
        const ImagingResult result = ScalePixels(r.view, r.width, r.height, out);
        EXPECT_EQ(result.error, r.error) << result.reason;
        // The buffer is examined after success alone; a failed row checks nothing but the error.
        if (result) {
            EXPECT_EQ(out.layout, r.view.layout);
            EXPECT_EQ(out.width, r.width);
            EXPECT_EQ(out.height, r.height);
            // Results are packed without padding whatever the source stride was: the mono row, 6 ×
            // 2 pixels, takes one byte per line and 2 in all.
            EXPECT_EQ(out.pixels.size(),
                      TightStride(r.view.layout, r.width) * std::size_t(r.height));
        }
    }
}

struct FlipCase {
    const char* name;
    bool horizontal, vertical;
};

class FlipTest : public ::testing::TestWithParam<FlipCase> {};

/// Where source pixel (x, y) of a w × h image lands.
int SourceX(const FlipCase& c, int x, int w) {
    return c.horizontal ? w - 1 - x : x;
}
int SourceY(const FlipCase& c, int y, int h) {
    return c.vertical ? h - 1 - y : y;
}

TEST_P(FlipTest, MovesEveryPixelInEveryLayout) {
    const auto& c = GetParam();
    // The odd sides give a middle row and column that must stay in place, and 5 pixels of Bgr24
    // make a 15-byte row that is no multiple of four.
    const QImage photo = testing::MakePhoto(5, 3);
    // Eleven pixels leave five unused bits in the last byte of a row, so a horizontal flip has to
    // shift bits across bytes; reversing the bytes and their bits would not be enough.
    const QImage mono = testing::MakeMonoPattern(11, 3, 42);
    for (PixelLayout layout :
         {PixelLayout::Bgra32, PixelLayout::Bgr24, PixelLayout::Gray8, PixelLayout::Mono1}) {
        SCOPED_TRACE(static_cast<int>(layout));
        PixelBuffer source;
        // The mono picture goes into the 1-bit layout; the photo is converted to the other three.
        // The comparison below therefore starts from the converted buffer and not from the
        // original picture.
        ASSERT_TRUE(CopyToBuffer(layout == PixelLayout::Mono1 ? mono : photo, layout, source));
        PixelBuffer flipped;
        ASSERT_TRUE(FlipPixels(source.View(), c.horizontal, c.vertical, flipped));
        ASSERT_EQ(flipped.width, source.width);
        ASSERT_EQ(flipped.stride, source.stride);
        const QImage in = WrapPixels(source.View());
        const QImage out = WrapPixels(flipped.View());
        for (int y = 0; y < source.height; ++y) {
            for (int x = 0; x < source.width; ++x) {
                // Comparing colours through QImage leaves padding out of the check. The first
                // mismatch ends the test, so a broken flip reports one position instead of
                // hundreds.
                ASSERT_EQ(out.pixel(x, y),
                          in.pixel(SourceX(c, x, source.width), SourceY(c, y, source.height)))
                    << x << "," << y;
            }
        }
    }
}

// GoogleTest builds the test names from these strings, so they must be unique and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Flips, FlipTest,
                         ::testing::Values(FlipCase{"none", false, false},
                                           FlipCase{"horizontal", true, false},
                                           FlipCase{"vertical", false, true},
                                           FlipCase{"both_is_half_turn", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvorn
