#include <gtest/gtest.h>

#include <QImageWriter>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/bitmap_record.h"
#include "engine/imaging/imaging.h"
#include "engine/imaging/qt_imaging.h"
#include "image_test_support.h"
#include "test_files.h"

namespace halvorn {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::EncodeWithQt;
using testing::MakePhoto;
using testing::TempDir;
using testing::WriteAll;

constexpr int kDpm300 = 11811;  // 300 dots per inch in pixels per metre

QImage WithResolution(QImage image, int dpmX, int dpmY) {
    image.setDotsPerMeterX(dpmX);
    image.setDotsPerMeterY(dpmY);
    return image;
}

/// A picture with straight alpha: a gradient of opacity and one invisible coloured pixel.
QImage MakeTransparentPicture() {
    QImage image(16, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, qRgba(200, 10 * x, 20 * y, 16 * x + 15));
    }
    image.setPixel(0, 0, qRgba(12, 34, 56, 0));
    return image;
}

Bytes BgraOf(const QImage& image) {
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    Bytes out;
    for (int y = 0; y < straight.height(); ++y) {
        const uchar* row = straight.constScanLine(y);
        out.insert(out.end(), row, row + 4 * straight.width());
    }
    return out;
}

int MaxDifference(const Bytes& a, const Bytes& b) {
    int worst = a.size() == b.size() ? 0 : 256;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    }
    return worst;
}

struct FormatCase {
    const char* name;
    const char* file;
    const char* qtFormat;
    std::function<QImage()> make;
    int bitsPerPixel;
    int tolerance;  ///< largest channel error allowed (lossy JPEG)
};

class PhotoFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PhotoFormatTest, OpensAsStraightBgraWithSizeDepthAndResolution) {
    const auto& c = GetParam();
    TempDir dir;
    const QImage source = WithResolution(c.make(), kDpm300, kDpm300);
    const std::string path = dir.File(c.file);
    WriteAll(path, EncodeWithQt(source, c.qtFormat));

    DecodedImage image;
    ASSERT_TRUE(DecodeImageFile(path, PixelLayout::Bgra32, image));
    EXPECT_EQ(image.width, source.width());
    EXPECT_EQ(image.height, source.height());
    EXPECT_EQ(image.layout, PixelLayout::Bgra32);
    EXPECT_EQ(image.stride, std::size_t(4 * source.width()));
    EXPECT_EQ(image.bitsPerPixel, c.bitsPerPixel);
    EXPECT_NEAR(image.dpiX, 300.0, 0.01);
    EXPECT_NEAR(image.dpiY, 300.0, 0.01);
    EXPECT_TRUE(image.resolutionRead);
    EXPECT_LE(MaxDifference(image.pixels, BgraOf(source)), c.tolerance);

    ImageInfo info;
    ASSERT_TRUE(ReadImageInfo(path, info));
    EXPECT_EQ(info.width, image.width);
    EXPECT_EQ(info.height, image.height);
    EXPECT_EQ(info.bitsPerPixel, image.bitsPerPixel);
    EXPECT_EQ(info.dpiX, image.dpiX);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PhotoFormatTest,
    ::testing::Values(
        FormatCase{"jpeg", "photo.jpg", "jpeg", [] { return MakePhoto(64, 48); }, 24, 12},
        FormatCase{"png_with_transparency", "photo.png", "png", MakeTransparentPicture, 32, 0},
        FormatCase{"tiff", "photo.tif", "tiff", [] { return MakePhoto(33, 17); }, 24, 0},
        FormatCase{"bmp", "photo.bmp", "bmp", [] { return MakePhoto(33, 17); }, 24, 0},
        FormatCase{"gray_png", "gray.png", "png",
                   [] { return MakePhoto(9, 5).convertToFormat(QImage::Format_Grayscale8); }, 8, 0},
        FormatCase{"misnamed_png", "photo.jpg", "png", [] { return MakePhoto(9, 5); }, 24, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeImage, ResolutionFallsBackTo96) {
    // Qt's own default for files without a resolution is not 96 (100 without a screen), so
    // each of these must come from the header reading, not from the decoded QImage.
    Bytes pngNoPhys;
    {
        const Bytes png = EncodeWithQt(WithResolution(MakePhoto(8, 8), 5000, 5000), "png");
        for (std::size_t pos = 8; pos < png.size();) {
            const std::uint32_t n = testing::Be32(png, pos);
            if (std::string(reinterpret_cast<const char*>(&png[pos + 4]), 4) != "pHYs") {
                pngNoPhys.insert(pngNoPhys.end(), png.begin() + std::ptrdiff_t(pos),
                                 png.begin() + std::ptrdiff_t(pos + 12 + n));
            }
            pos += 12 + n;
        }
        pngNoPhys.insert(pngNoPhys.begin(), png.begin(), png.begin() + 8);
    }
    Bytes jpegAspectOnly = EncodeWithQt(WithResolution(MakePhoto(8, 8), 5000, 5000), "jpeg");
    ASSERT_EQ(jpegAspectOnly[6], 'J');
    jpegAspectOnly[13] = 0;  // JFIF density unit 0: the densities are an aspect ratio
    BitmapRecord zeroBmp;
    ASSERT_TRUE(zeroBmp.Init(8, 8, 24, 0, 0));
    ASSERT_TRUE(zeroBmp.AllocatePixels());

    struct Row {
        const char* name;
        Bytes bytes;
    };
    for (const Row& r :
         {Row{"png_without_phys", pngNoPhys}, Row{"jpeg_aspect_ratio_only", jpegAspectOnly},
          Row{"bmp_zero_pixels_per_metre", zeroBmp.Serialise()}}) {
        SCOPED_TRACE(r.name);
        DecodedImage image;
        ASSERT_TRUE(DecodeImageBytes(r.bytes, PixelLayout::Bgra32, image));
        EXPECT_EQ(image.dpiX, 96.0);
        EXPECT_EQ(image.dpiY, 96.0);
        EXPECT_FALSE(image.resolutionRead);
    }
}

TEST(DecodeImage, GrayBmpGivesWidthBytesPerRowTopRowFirstValuesUnchanged) {
    for (int width : {5, 16, 1}) {
        SCOPED_TRACE(width);
        BitmapRecord record;
        const int height = 256 / width + 1;
        ASSERT_TRUE(record.Init(width, height, 8, 96, 96));
        ASSERT_TRUE(record.AllocatePixels());
        std::fill(record.pixels.begin(), record.pixels.end(), 0xEE);  // padding differs
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                record.Row(height - 1 - y)[x] = std::uint8_t((y * width + x) & 0xFF);
            }
        }
        DecodedImage gray;
        ASSERT_TRUE(DecodeImageBytes(record.Serialise(), PixelLayout::Gray8, gray));
        ASSERT_EQ(gray.stride, std::size_t(width));
        ASSERT_EQ(gray.pixels.size(), std::size_t(width * height));
        EXPECT_EQ(gray.bitsPerPixel, 8);
        for (int i = 0; i < width * height; ++i) {
            ASSERT_EQ(gray.pixels[std::size_t(i)], i & 0xFF) << "pixel " << i;
        }
    }
}

TEST(DecodeImage, OneBitBmpKeepsItsPaletteMeaning) {
    struct Row {
        const char* name;
        bool zeroIsWhite;
    };
    for (const Row& r : {Row{"entry0_black", false}, Row{"entry0_white", true}}) {
        SCOPED_TRACE(r.name);
        BitmapRecord record;
        ASSERT_TRUE(record.Init(11, 3, 1, 300, 300));
        ASSERT_TRUE(record.AllocatePixels());
        if (r.zeroIsWhite)
            std::swap(record.palette[0], record.palette[1]);
        record.Row(2)[0] = 0b10100000;  // top row: bits at x = 0 and 2
        DecodedImage mono, colour;
        ASSERT_TRUE(DecodeImageBytes(record.Serialise(), PixelLayout::Mono1, mono));
        ASSERT_TRUE(DecodeImageBytes(record.Serialise(), PixelLayout::Bgra32, colour));
        EXPECT_EQ(mono.bitsPerPixel, 1);
        EXPECT_EQ(mono.stride, 2u);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 11; ++x) {
                const bool bitSet = y == 0 && (x == 0 || x == 2);
                const bool white = bitSet != r.zeroIsWhite;
                const bool monoWhite = (mono.pixels[std::size_t(y) * 2 + x / 8] >> (7 - x % 8)) & 1;
                ASSERT_EQ(monoWhite, white) << x << "," << y;
                ASSERT_EQ(colour.pixels[std::size_t(y * 11 + x) * 4], white ? 255 : 0);
            }
        }
    }
}

TEST(DecodeImage, JpegExifOrientationTurnsTheImageAndItsResolution) {
    QImage stored(32, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x)
            stored.setPixel(x, y, x < 16 ? qRgb(250, 0, 0) : qRgb(0, 0, 250));
    }
    stored = WithResolution(stored, kDpm300, kDpm300 / 2);
    const Bytes jpeg = testing::WithExifOrientation(EncodeWithQt(stored, "jpeg"), 6);

    DecodedImage image;
    ASSERT_TRUE(DecodeImageBytes(jpeg, PixelLayout::Bgra32, image));
    ASSERT_EQ(image.width, 16);  // a quarter turn clockwise: the left half goes on top
    ASSERT_EQ(image.height, 32);
    EXPECT_GT(image.pixels[(4 * 16 + 8) * 4 + 2], 200) << "top half red";
    EXPECT_GT(image.pixels[(28 * 16 + 8) * 4 + 0], 200) << "bottom half blue";
    EXPECT_NEAR(image.dpiX, 150.0, 0.01);
    EXPECT_NEAR(image.dpiY, 300.0, 0.01);
}

TEST(DecodeImage, TiffOrientationTurnsTheImageLosslessly) {
    TempDir dir;
    const std::string path = dir.File("turned.tif");
    const QImage stored = MakePhoto(3, 2);
    {
        QImageWriter writer(QString::fromStdString(path), "tiff");
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        ASSERT_TRUE(writer.write(stored));
    }
    ImageInfo info;
    ASSERT_TRUE(ReadImageInfo(path, info));
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.height, 3);
    QImage image;
    ASSERT_TRUE(ReadImageFrame(QString::fromStdString(path), image, info));
    ASSERT_EQ(image.size(), QSize(2, 3));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) {
            ASSERT_EQ(image.pixel(x, y), stored.pixel(y, 1 - x)) << x << "," << y;
        }
    }
}

TEST(DecodeImage, MemoryAndFileGiveTheSameFrame) {
    TempDir dir;
    const Bytes png = EncodeWithQt(MakeTransparentPicture(), "png");
    const std::string path = dir.File("a.png");
    WriteAll(path, png);
    for (PixelLayout layout : {PixelLayout::Bgra32, PixelLayout::Bgra32Premultiplied,
                               PixelLayout::Bgr24, PixelLayout::Gray8, PixelLayout::Mono1}) {
        SCOPED_TRACE(static_cast<int>(layout));
        DecodedImage fromFile, fromMemory;
        ASSERT_TRUE(DecodeImageFile(path, layout, fromFile));
        ASSERT_TRUE(DecodeImageBytes(png, layout, fromMemory));
        EXPECT_EQ(fromFile.pixels, fromMemory.pixels);
        EXPECT_EQ(fromFile.stride, TightStride(layout, 16));
        EXPECT_EQ(fromFile.layout, layout);
    }
}

struct BadInput {
    const char* name;
    Bytes bytes;
    ImagingError error;
};

Bytes Cut(Bytes b, double fraction) {
    b.resize(static_cast<std::size_t>(static_cast<double>(b.size()) * fraction));
    return b;
}

Bytes BmpHeader(int width, int height) {
    BitmapRecord r;
    EXPECT_TRUE(r.Init(width, height, 24, 96, 96));
    return r.Serialise();  // headers only: no rows follow
}

/// A run-length coded 8-bit bitmap claiming width × height whose runs end at once: the extent
/// of coded rows is not known from the header, so only the size rule can refuse it.
Bytes BmpRunLengthHeader(std::uint32_t width, std::uint32_t height) {
    Bytes b(54 + 1024 + 2, 0);
    const auto put32 = [&b](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, std::uint32_t(b.size()));
    put32(10, 54 + 1024);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    b[26] = 1;
    b[28] = 8;
    put32(30, 1);  // RLE8
    put32(46, 256);
    b[b.size() - 1] = 1;  // 0x00 0x01: end of the bitmap
    return b;
}

Bytes JpegWithFrameSize(int width, int height) {
    Bytes b = EncodeWithQt(MakePhoto(16, 16), "jpeg");
    for (std::size_t i = 2; i + 9 < b.size(); ++i) {
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 5] = std::uint8_t(height >> 8);
            b[i + 6] = std::uint8_t(height);
            b[i + 7] = std::uint8_t(width >> 8);
            b[i + 8] = std::uint8_t(width);
            break;
        }
    }
    return b;
}

Bytes PngWithSize(std::uint32_t width, std::uint32_t height) {
    Bytes png = EncodeWithQt(MakePhoto(4, 4), "png");
    Bytes ihdr(png.begin() + 16, png.begin() + 29);
    for (int i = 0; i < 4; ++i) {
        ihdr[std::size_t(i)] = std::uint8_t(width >> (24 - 8 * i));
        ihdr[std::size_t(4 + i)] = std::uint8_t(height >> (24 - 8 * i));
    }
    Bytes out(png.begin(), png.begin() + 8);
    const Bytes chunk = testing::PngChunk("IHDR", ihdr);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

std::vector<BadInput> BadInputs() {
    const QImage photo = MakePhoto(120, 90);
    Bytes pngBadData = EncodeWithQt(photo, "png");
    for (std::size_t i = 60; i < 90; ++i)
        pngBadData[i] ^= 0x5A;
    Bytes bmpGarbage = {'B', 'M'};
    bmpGarbage.resize(40, 0xA7);
    return {
        {"empty", {}, ImagingError::NotAnImage},
        {"text",
         {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
         ImagingError::NotAnImage},
        {"jpeg_cut_at_60_percent", Cut(EncodeWithQt(photo, "jpeg"), 0.6), ImagingError::Corrupt},
        {"jpeg_without_end_marker", Cut(EncodeWithQt(photo, "jpeg"), 0.999), ImagingError::Corrupt},
        {"png_cut_in_half", Cut(EncodeWithQt(photo, "png"), 0.5), ImagingError::Corrupt},
        {"png_damaged_data", pngBadData, ImagingError::Corrupt},
        {"bmp_rows_cut", Cut(EncodeWithQt(photo, "bmp"), 0.7), ImagingError::Corrupt},
        {"tiff_cut", Cut(EncodeWithQt(photo, "tiff"), 0.7), ImagingError::Corrupt},
        {"bmp_garbage_header", bmpGarbage, ImagingError::Corrupt},
        // Without its rows a header is damaged, whatever size it claims.
        {"bmp_header_23171_squared_without_rows", BmpHeader(23171, 23171), ImagingError::Corrupt},
        {"bmp_header_60000_squared_without_rows", BmpHeader(60000, 60000), ImagingError::Corrupt},
        {"bmp_run_length_23171_squared", BmpRunLengthHeader(23171, 23171), ImagingError::TooLarge},
        {"bmp_header_23170_squared_without_rows", BmpHeader(23170, 23170), ImagingError::Corrupt},
        {"png_100000_squared", PngWithSize(100000, 100000), ImagingError::TooLarge},
        // A frame of 60000 x 60000 whose coded data holds 16 x 16 pixels.
        {"jpeg_60000_squared_frame_over_a_small_scan", JpegWithFrameSize(60000, 60000),
         ImagingError::Corrupt},
    };
}

TEST(DecodeImage, BadInputFailsWithAReasonAndLeavesTheOutputAlone) {
    for (const BadInput& c : BadInputs()) {
        SCOPED_TRACE(c.name);
        DecodedImage image;
        image.width = 7;
        image.pixels = {1, 2, 3};
        const ImagingResult result = DecodeImageBytes(c.bytes, PixelLayout::Bgra32, image);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.error, c.error) << result.reason;
        EXPECT_FALSE(result.reason.empty());
        EXPECT_EQ(image.width, 7);
        EXPECT_EQ(image.pixels, (Bytes{1, 2, 3}));
    }
}

TEST(DecodeImage, FilesThatCannotBeRead) {
    TempDir dir;
    struct Row {
        const char* name;
        std::string path;
    };
    for (const Row& r : {Row{"missing", dir.File("missing.png")}, Row{"folder", dir.File("")}}) {
        SCOPED_TRACE(r.name);
        DecodedImage image;
        const ImagingResult result = DecodeImageFile(r.path, PixelLayout::Bgra32, image);
        EXPECT_EQ(result.error, ImagingError::CannotOpen) << result.reason;
        ImageInfo info;
        EXPECT_EQ(ReadImageInfo(r.path, info).error, ImagingError::CannotOpen);
    }
}

TEST(DecodeImage, TenThousandByEightThousandJpegOpens) {
    // 80 megapixels decode to 320 MB, over Qt's default allocation limit.
    TempDir dir;
    const std::string path = dir.File("large.jpg");
    {
        QImage large(10000, 8000, QImage::Format_RGB888);
        ASSERT_FALSE(large.isNull());
        for (int y = 0; y < large.height(); ++y) {
            uchar* row = large.scanLine(y);
            for (int x = 0; x < large.width(); ++x, row += 3) {
                row[0] = std::uint8_t(x / 40);
                row[1] = std::uint8_t(y / 32);
                row[2] = 128;
            }
        }
        QImageWriter writer(QString::fromStdString(path), "jpeg");
        ASSERT_TRUE(writer.write(large));
    }
    DecodedImage image;
    const ImagingResult result = DecodeImageFile(path, PixelLayout::Bgra32, image);
    ASSERT_TRUE(result) << result.reason;
    ASSERT_EQ(image.width, 10000);
    ASSERT_EQ(image.height, 8000);
    EXPECT_EQ(image.bitsPerPixel, 24);
    const std::uint8_t* last = image.pixels.data() + image.pixels.size() - 4;
    EXPECT_NEAR(last[2], 249, 3);  // red = x / 40 at x = 9999
    EXPECT_NEAR(last[1], 249, 3);  // green = y / 32 at y = 7999
    EXPECT_NEAR(last[0], 128, 3);
    EXPECT_EQ(last[3], 255);
}

}  // namespace
}  // namespace halvorn
