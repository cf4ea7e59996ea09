/*
 * Pins down the basic rules of the imaging types with tables of inputs and expected answers: which
 * sizes are too large, which file format a path selects, how many bytes a row takes and which
 * pixel views are valid. The checks are independent of each other and decode no images; the paths
 * are just strings and need not exist. Most rows sit at a boundary, so a changed comparison or
 * rounding shows up as one named case.
 */
#include "engine/imaging/imaging_types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace halvorn {
namespace {

struct SizeRuleCase {
    const char* name;
    std::int64_t width;
    std::int64_t height;
    bool tooLarge;
};

class SizeRuleTest : public ::testing::TestWithParam<SizeRuleCase> {};

// The limit is on pixels, at four bytes each: 2^29 pixels are 2^31 bytes and refused, while one
// pixel fewer is 2^31 - 4 bytes and fits.
TEST_P(SizeRuleTest, RefusesBuffersOfTwoGigabytes) {
    const auto& c = GetParam();
    EXPECT_EQ(PixelBufferTooLarge(c.width, c.height), c.tooLarge);
    EXPECT_EQ(PixelBufferTooLarge(c.height, c.width), c.tooLarge) << "the rule is symmetric";
}

// 23170 squared is 536,848,900, below 2^29 = 536,870,912, and 23171 squared is above it. The
// product of the two 2^62 sides does not fit into 64 bits, so the rule cannot rest on a plain
// multiplication. Zero and negative sides count as not too large; rejecting them is left to other
// checks, as ScalePixels does with InvalidArgument.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeRuleTest,
    ::testing::Values(SizeRuleCase{"square_23170_fits", 23170, 23170, false},
                      SizeRuleCase{"square_23171_refused", 23171, 23171, true},
                      SizeRuleCase{"exactly_2_to_29_pixels_refused", 1 << 16, 1 << 13, true},
                      SizeRuleCase{"one_pixel_under", (1 << 29) - 1, 1, false},
                      SizeRuleCase{"one_row_of_2_to_29", 1 << 29, 1, true},
                      SizeRuleCase{"photo_10000x8000", 10000, 8000, false},
                      SizeRuleCase{"huge_values_do_not_overflow", std::int64_t{1} << 62,
                                   std::int64_t{1} << 62, true},
                      SizeRuleCase{"zero", 0, 100000, false},
                      SizeRuleCase{"negative", -5, 1 << 30, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ContainerCase {
    const char* name;
    const char* path;
    ImageContainer container;
};

class ContainerTest : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(ContainerTest, ChosenByLowerCasedExtension) {
    EXPECT_EQ(ContainerForPath(GetParam().path), GetParam().container);
}

// What counts is the text after the last dot of the file name: "x.png.jpg" is a JPEG, and the dot
// in the folder "/a.png/" is ignored. Unknown and absent extensions fall back to BMP instead of
// failing.
INSTANTIATE_TEST_SUITE_P(
    Paths, ContainerTest,
    ::testing::Values(ContainerCase{"jpg", "/a/b.jpg", ImageContainer::Jpeg},
                      ContainerCase{"jpeg_upper", "/a/B.JPEG", ImageContainer::Jpeg},
                      ContainerCase{"png_mixed", "x.PnG", ImageContainer::Png},
                      ContainerCase{"tif", "x.tif", ImageContainer::Tiff},
                      ContainerCase{"tiff", "x (ENGR).tiff", ImageContainer::Tiff},
                      ContainerCase{"bmp", "x.bmp", ImageContainer::Bmp},
                      ContainerCase{"unknown_extension", "x.gif", ImageContainer::Bmp},
                      ContainerCase{"no_extension", "/a/photo", ImageContainer::Bmp},
                      ContainerCase{"dot_only_in_folder", "/a.png/photo", ImageContainer::Bmp},
                      ContainerCase{"double_extension", "x.png.jpg", ImageContainer::Jpeg}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PixelLayout, TightStrides) {
    struct Row {
        PixelLayout layout;
        int width;
        std::size_t stride;
    };
    // Rows are not padded to four bytes: three Bgr24 pixels take 9 bytes, not 12. Mono rounds up
    // to whole bytes, so 8 pixels need 1 byte, 9 need 2 and 0 need none.
    for (const Row& r : {Row{PixelLayout::Bgra32, 3, 12}, Row{PixelLayout::Bgr24, 3, 9},
                         Row{PixelLayout::Gray8, 5, 5}, Row{PixelLayout::Mono1, 1, 1},
                         Row{PixelLayout::Mono1, 8, 1}, Row{PixelLayout::Mono1, 9, 2},
                         Row{PixelLayout::Mono1, 0, 0}}) {
        SCOPED_TRACE(r.width);
        EXPECT_EQ(TightStride(r.layout, r.width), r.stride);
    }
}

TEST(PixelView, Validity) {
    // The forced alignment makes the buffer + 1 row below reliably misaligned; without it the
    // outcome would depend on where the array happens to lie.
    alignas(4) static const std::uint8_t buffer[64] = {};
    struct Row {
        const char* name;
        PixelView view;
        bool valid;
    };
    // A stride may exceed the row, as with 8 bytes for 5 gray pixels, but not fall short, as with
    // 8 bytes for 3 × 3 = 9. In 32-bit layouts the data address and the stride must also be
    // multiples of four: a stride of 6 holds one pixel but would put the second row at a
    // misaligned address. The byte-based Bgr24 accepts the odd stride 9.
    const Row rows[] = {
        {"bgra", {buffer, 2, 2, 8, PixelLayout::Bgra32}, true},
        {"padded_gray", {buffer, 5, 3, 8, PixelLayout::Gray8}, true},
        {"odd_bgr_stride", {buffer, 3, 2, 9, PixelLayout::Bgr24}, true},
        {"null_data", {nullptr, 2, 2, 8, PixelLayout::Bgra32}, false},
        {"zero_width", {buffer, 0, 2, 8, PixelLayout::Gray8}, false},
        {"stride_too_small", {buffer, 3, 2, 8, PixelLayout::Bgr24}, false},
        {"unaligned_32_bit_stride", {buffer, 1, 2, 6, PixelLayout::Bgra32}, false},
        {"unaligned_32_bit_data", {buffer + 1, 1, 1, 4, PixelLayout::Bgra32}, false},
        {"mono_one_byte_rows", {buffer, 8, 4, 1, PixelLayout::Mono1}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.view.Valid(), r.valid);
    }
}

}  // namespace
}  // namespace halvorn
