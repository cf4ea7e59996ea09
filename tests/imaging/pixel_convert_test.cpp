#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/imaging/imaging.h"
#include "engine/imaging/qt_imaging.h"
#include "image_test_support.h"

namespace halvorn {
namespace {

using Bytes = std::vector<std::uint8_t>;

/// Four straight-alpha pixels: half-transparent colour, invisible colour, white, gray.
QImage FourPixels() {
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 100, 50, 128));
    image.setPixel(1, 0, qRgba(10, 20, 30, 0));
    image.setPixel(2, 0, qRgba(255, 255, 255, 255));
    image.setPixel(3, 0, qRgba(77, 77, 77, 255));
    return image;
}

struct LayoutCase {
    const char* name;
    PixelLayout layout;
    Bytes expected;
};

class ConvertLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ConvertLayoutTest, FourPixelsInEveryLayout) {
    const auto& c = GetParam();
    PixelBuffer out;
    ASSERT_TRUE(CopyToBuffer(FourPixels(), c.layout, out));
    EXPECT_EQ(out.layout, c.layout);
    EXPECT_EQ(out.stride, c.expected.size());
    EXPECT_EQ(out.pixels, c.expected);

    // The QImage form holds the same bytes in its own rows.
    const QImage image = ConvertImage(FourPixels(), c.layout);
    ASSERT_EQ(image.format(), QtFormatFor(c.layout));
    EXPECT_EQ(Bytes(image.constScanLine(0), image.constScanLine(0) + c.expected.size()),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ConvertLayoutTest,
    ::testing::Values(
        LayoutCase{"straight_bgra",
                   PixelLayout::Bgra32,
                   {50, 100, 200, 128, 30, 20, 10, 0, 255, 255, 255, 255, 77, 77, 77, 255}},
        LayoutCase{"premultiplied_rounds_to_nearest",
                   PixelLayout::Bgra32Premultiplied,
                   {25, 50, 100, 128, 0, 0, 0, 0, 255, 255, 255, 255, 77, 77, 77, 255}},
        LayoutCase{"bgr_drops_alpha",
                   PixelLayout::Bgr24,
                   {50, 100, 200, 30, 20, 10, 255, 255, 255, 77, 77, 77}},
        LayoutCase{"gray_by_luma", PixelLayout::Gray8, {124, 18, 255, 77}},
        LayoutCase{"mono_white_at_128_and_above", PixelLayout::Mono1, {0b0010'0000}}),
    [](const auto& info) { return std::string(info.param.name); });

QImage GrayRamp(QImage::Format format) {
    QImage image(16, 16, format);
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table.push_back(qRgb(i, i, i));
        image.setColorTable(table);
    }
    for (int i = 0; i < 256; ++i) {
        const int x = i % 16, y = i / 16;
        if (format == QImage::Format_Indexed8 || format == QImage::Format_Grayscale8) {
            image.scanLine(y)[x] = std::uint8_t(i);
        } else if (format == QImage::Format_Grayscale16) {
            reinterpret_cast<std::uint16_t*>(image.scanLine(y))[x] = std::uint16_t(i * 257);
        } else {
            image.setPixel(x, y, qRgb(i, i, i));
        }
    }
    return image;
}

TEST(ConvertPixels, GraySourcesKeepTheirValues) {
    for (QImage::Format format :
         {QImage::Format_Grayscale8, QImage::Format_Indexed8, QImage::Format_RGB32,
          QImage::Format_Grayscale16, QImage::Format_RGB888}) {
        SCOPED_TRACE(static_cast<int>(format));
        PixelBuffer gray;
        ASSERT_TRUE(CopyToBuffer(GrayRamp(format), PixelLayout::Gray8, gray));
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(gray.pixels[std::size_t(i)], i) << i;
    }
}

TEST(ConvertPixels, OneBitSourcesFollowTheirPalette) {
    struct Row {
        const char* name;
        QImage::Format format;
        QRgb zero, one;
    };
    const Row rows[] = {
        {"black_white", QImage::Format_Mono, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {"white_black", QImage::Format_Mono, qRgb(255, 255, 255), qRgb(0, 0, 0)},
        {"lsb_first_black_white", QImage::Format_MonoLSB, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {"dark_red_and_yellow", QImage::Format_Mono, qRgb(120, 0, 0), qRgb(255, 255, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QImage source(11, 2, r.format);
        source.setColorTable({r.zero, r.one});
        source.fill(0);
        source.setPixel(1, 0, 1);
        source.setPixel(10, 1, 1);
        PixelBuffer mono;
        ASSERT_TRUE(CopyToBuffer(source, PixelLayout::Mono1, mono));
        ASSERT_EQ(mono.stride, 2u);
        const bool oneIsWhite = qGray(r.one) >= 128;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 11; ++x) {
                const bool white = (mono.pixels[std::size_t(2 * y + x / 8)] >> (7 - x % 8)) & 1;
                const bool isOne = source.pixelIndex(x, y) == 1;
                ASSERT_EQ(white, isOne == oneIsWhite) << x << "," << y;
            }
            EXPECT_EQ(mono.pixels[std::size_t(2 * y + 1)] & 0x1F, 0) << "padding bits cleared";
        }
    }
}

TEST(ConvertPixels, SourcesWithoutAlphaGetOpaqueBgra) {
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6)});
    indexed.scanLine(0)[0] = 0;
    indexed.scanLine(0)[1] = 1;
    struct Row {
        const char* name;
        QImage image;
    };
    for (const Row& r :
         {Row{"rgb32", testing::MakePhoto(3, 2)}, Row{"gray8", GrayRamp(QImage::Format_Grayscale8)},
          Row{"indexed8", indexed}, Row{"mono", testing::MakeMonoPattern(9, 2, 7)}}) {
        SCOPED_TRACE(r.name);
        PixelBuffer bgra;
        ASSERT_TRUE(CopyToBuffer(r.image, PixelLayout::Bgra32, bgra));
        for (std::size_t i = 3; i < bgra.pixels.size(); i += 4)
            ASSERT_EQ(bgra.pixels[i], 255);
    }
    PixelBuffer bgra;
    ASSERT_TRUE(CopyToBuffer(indexed, PixelLayout::Bgra32, bgra));
    EXPECT_EQ(bgra.pixels, (Bytes{3, 2, 1, 255, 6, 5, 4, 255}));
}

TEST(ConvertPixels, PremultipliedSourceComesOutStraight) {
    QImage premultiplied(1, 1, QImage::Format_ARGB32_Premultiplied);
    reinterpret_cast<QRgb*>(premultiplied.scanLine(0))[0] = qRgba(100, 50, 25, 128);
    PixelBuffer bgra;
    ASSERT_TRUE(CopyToBuffer(premultiplied, PixelLayout::Bgra32, bgra));
    EXPECT_EQ(bgra.pixels, (Bytes{50, 100, 199, 128}));
}

TEST(ConvertPixels, TallImagesConvertAcrossRowBands) {
    // An RGB16 source needs Qt's conversion first, done a band of rows at a time.
    QImage tall(3, 9000, QImage::Format_RGB16);
    for (int y = 0; y < tall.height(); ++y) {
        for (int x = 0; x < 3; ++x)
            tall.setPixel(x, y, qRgb((y * 7) & 0xF8, (y >> 3) & 0xFC, x * 64));
    }
    PixelBuffer bgra;
    ASSERT_TRUE(CopyToBuffer(tall, PixelLayout::Bgra32, bgra));
    const QImage reference = tall.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < tall.height(); ++y) {
        ASSERT_EQ(0, std::memcmp(bgra.pixels.data() + std::size_t(y) * bgra.stride,
                                 reference.constScanLine(y), 12))
            << "row " << y;
    }
}

TEST(ConvertPixels, PlainViewsConvertLikeImages) {
    alignas(4) const std::uint8_t bgra[] = {50,  100, 200, 128, 30, 20, 10, 0,   0, 0, 0, 0,
                                            255, 255, 255, 255, 77, 77, 77, 255, 0, 0, 0, 0};
    PixelBuffer gray;
    ASSERT_TRUE(ConvertPixels({bgra, 2, 2, 12, PixelLayout::Bgra32}, PixelLayout::Gray8, gray));
    EXPECT_EQ(gray.pixels, (Bytes{124, 18, 255, 77}));
    EXPECT_EQ(ConvertPixels({bgra, 4, 2, 12, PixelLayout::Bgra32}, PixelLayout::Gray8, gray).error,
              ImagingError::InvalidArgument);
    EXPECT_EQ(gray.pixels, (Bytes{124, 18, 255, 77})) << "untouched on failure";
}

TEST(WrapPixels, ViewsCallerMemoryWithoutCopying) {
    alignas(4) static std::uint8_t buffer[4 * 8] = {};
    struct Row {
        PixelLayout layout;
        int width;
        std::ptrdiff_t stride;
    };
    for (const Row& r : {Row{PixelLayout::Bgra32, 2, 8},
                         Row{PixelLayout::Bgra32Premultiplied, 2, 8}, Row{PixelLayout::Bgr24, 2, 7},
                         Row{PixelLayout::Gray8, 5, 7}, Row{PixelLayout::Mono1, 13, 2}}) {
        SCOPED_TRACE(static_cast<int>(r.layout));
        const QImage image = WrapPixels({buffer, r.width, 4, r.stride, r.layout});
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.constBits(), buffer);
        EXPECT_EQ(image.bytesPerLine(), r.stride);
        EXPECT_EQ(image.format(), QtFormatFor(r.layout));
        if (r.layout == PixelLayout::Mono1) {
            EXPECT_EQ(image.colorTable(), BlackWhiteTable());
        }
    }
    EXPECT_TRUE(WrapPixels({buffer, 3, 4, 8, PixelLayout::Bgr24}).isNull());
}

TEST(WrapPixels, WritableViewWritesTheCallerBuffer) {
    std::uint8_t gray[3 * 5] = {};
    QImage image = WrapPixelsWritable(gray, 3, 3, 5, PixelLayout::Gray8);
    ASSERT_FALSE(image.isNull());
    image.scanLine(2)[1] = 99;
    EXPECT_EQ(image.constBits(), gray);
    EXPECT_EQ(gray[2 * 5 + 1], 99);
}

TEST(DropAlpha, KeepsStraightColourAndMakesItOpaque) {
    const QImage opaque = DropAlpha(FourPixels());
    ASSERT_EQ(opaque.format(), QImage::Format_RGB32);
    EXPECT_EQ(opaque.pixel(0, 0), qRgb(200, 100, 50));
    EXPECT_EQ(opaque.pixel(1, 0), qRgb(10, 20, 30));
}

TEST(ConvertImage, KeepsTheResolution) {
    QImage source = FourPixels();
    source.setDotsPerMeterX(11811);
    source.setDotsPerMeterY(3780);
    const QImage gray = ConvertImage(source, PixelLayout::Gray8);
    EXPECT_EQ(gray.dotsPerMeterX(), 11811);
    EXPECT_EQ(gray.dotsPerMeterY(), 3780);
    EXPECT_TRUE(ConvertImage(QImage(), PixelLayout::Gray8).isNull());
}

}  // namespace
}  // namespace halvorn
