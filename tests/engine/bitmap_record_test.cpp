/*
 * Checks a Windows bitmap held as headers, palette and pixel rows. Init fixes the shape and the
 * sizes derived from it, and AllocatePixels then supplies the buffer that Row, SaveFile and
 * ExpandToGray8 work on. A record is loaded by setting its path and calling LoadFile, or read and
 * written row by row between OpenStream and CloseStream. Many tests damage serialised bytes at
 * known header offsets, to show that a header is checked before its numbers are used.
 */
#include "engine/bitmap_record.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/byte_order.h"
#include "test_files.h"

namespace halvorn {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

struct StrideCase {
    const char* name;
    int width;
    int bpp;
    // Bytes per row, rounded up to a multiple of four as the bitmap format requires.
    std::uint32_t stride;
};

class StrideTest : public ::testing::TestWithParam<StrideCase> {};

// The height is 7 in each case, so the image size is seven strides. Init sets sizes only; it does
// not allocate pixels.
TEST_P(StrideTest, InitSetsStrideAndSizes) {
    const auto& c = GetParam();
    BitmapRecord r;
    ASSERT_TRUE(r.Init(c.width, 7, c.bpp, 96, 96));
    EXPECT_EQ(r.stride, c.stride);
    EXPECT_EQ(r.infoHeader.imageSize, c.stride * 7);
    // A palette has 2^bpp entries of 4 bytes: 1024 bytes at 8 bits, 8 bytes at 1 bit, none above
    // 8. The 54 bytes before it are the file header of 14 and the info header of 40.
    const std::uint32_t palette = c.bpp <= 8 ? 4u << c.bpp : 0u;
    EXPECT_EQ(r.fileHeader.pixelOffset, 54 + palette);
    EXPECT_EQ(r.fileHeader.fileSize, c.stride * 7 + 54 + palette);
    EXPECT_FALSE(r.HasPixels());
}

// The widths sit around the rounding: 33 pixels at 1 bit take 5 bytes and pad to 8, 3 pixels at 24
// bits take 9 and pad to 12, while 4 pixels at 8 bits fill 4 bytes exactly.
INSTANTIATE_TEST_SUITE_P(
    Widths, StrideTest,
    ::testing::Values(StrideCase{"w1_8bpp", 1, 8, 4}, StrideCase{"w5_1bpp", 5, 1, 4},
                      StrideCase{"w33_1bpp", 33, 1, 8}, StrideCase{"w3_24bpp", 3, 24, 12},
                      StrideCase{"w3_32bpp", 3, 32, 12}, StrideCase{"w4_8bpp", 4, 8, 4},
                      StrideCase{"w10_1bpp", 10, 1, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapRecord, ResolutionConversions) {
    EXPECT_EQ(DpiToPelsPerMeter(96), 3780);
    EXPECT_EQ(DpiToPelsPerMeter(300), 11811);
    EXPECT_EQ(PelsPerMeterToDpi(3780), 96);
    EXPECT_EQ(PelsPerMeterToDpi(11811), 300);
    EXPECT_EQ(PelsPerMeterToDpi(9840), 250);
}

// Resolutions from files can be anything: the header field saturates instead of wrapping.
TEST(BitmapRecord, ResolutionsBeyondTheHeaderFieldSaturate) {
    // Converting a float that is out of range or not a number to an integer is undefined in C++,
    // so the limits and the zero for NaN have to be chosen before the conversion. The last case
    // lies just inside the range; floats of that size are 128 apart, which is why the result is a
    // multiple of 128.
    const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const struct {
        const char* name;
        float dpi;
        std::int32_t pelsPerMeter;
    } cases[] = {
        {"1e12", 1e12f, kMax},
        {"-1e12", -1e12f, kMin},
        {"infinity", std::numeric_limits<float>::infinity(), kMax},
        {"nan", std::numeric_limits<float>::quiet_NaN(), 0},
        {"largest that fits", 54545000.0f, 2147436544},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DpiToPelsPerMeter(c.dpi), c.pelsPerMeter);
    }
}

// At 8 bits entry i is the gray level i, so a pixel value is its own brightness. At 1 bit entry 0
// is black and entry 1 is white.
TEST(BitmapRecord, InitPalettes) {
    BitmapRecord gray;
    ASSERT_TRUE(gray.Init(4, 4, 8, 96, 96));
    for (int i = 0; i < 256; ++i) {
        const auto& e = gray.palette[static_cast<std::size_t>(i)];
        ASSERT_EQ(e.blue, i);
        ASSERT_EQ(e.green, i);
        ASSERT_EQ(e.red, i);
        ASSERT_EQ(e.reserved, 0);
    }
    BitmapRecord bw;
    ASSERT_TRUE(bw.Init(4, 4, 1, 96, 96));
    EXPECT_EQ(bw.palette[0].red, 0);
    EXPECT_EQ(bw.palette[1].red, 255);
    EXPECT_EQ(bw.palette[1].blue, 255);
}

// A negative height, which the bitmap format uses for rows stored from the top down, is refused
// along with empty shapes and depths such as 12.
TEST(BitmapRecord, InitRejectsBadShapes) {
    BitmapRecord r;
    EXPECT_FALSE(r.Init(0, 5, 8, 96, 96));
    EXPECT_FALSE(r.Init(5, -1, 8, 96, 96));
    EXPECT_FALSE(r.Init(5, 5, 12, 96, 96));
}

TEST(BitmapRecord, EightBitSaveHas1078ByteHeaderAndReloads) {
    TempDir dir;
    BitmapRecord r;
    ASSERT_TRUE(r.Init(3, 2, 8, 300, 300));
    ASSERT_TRUE(r.AllocatePixels());
    r.Row(0)[0] = 10;
    r.Row(1)[2] = 200;
    const auto file = dir.File("a.bmp");
    ASSERT_TRUE(r.SaveFile(file));
    const auto bytes = ReadAll(file);
    // 54 + 1024 bytes come before the pixels, and two rows of 3 pixels, padded to 4 bytes each,
    // add 8.
    ASSERT_EQ(bytes.size(), 1078u + 8u);
    EXPECT_EQ(GetLe32(bytes.data() + 10), 1078u);
    EXPECT_EQ(bytes[1078], 10);
    // Row 0 is first in the file, so row 1 begins one stride later, and its third pixel is at 1078
    // + 4 + 2.
    EXPECT_EQ(bytes[1078 + 4 + 2], 200);

    BitmapRecord back;
    back.path = file;
    ASSERT_TRUE(back.LoadFile());
    EXPECT_EQ(back.Width(), 3);
    EXPECT_EQ(back.Height(), 2);
    EXPECT_EQ(back.DpiX(), 300);
    EXPECT_EQ(back.pixels, r.pixels);
    EXPECT_EQ(back.Serialise(), bytes);
}

TEST(BitmapRecord, LoadIgnoresStoredPixelOffset) {
    TempDir dir;
    BitmapRecord r;
    ASSERT_TRUE(r.Init(2, 1, 24, 96, 96));
    ASSERT_TRUE(r.AllocatePixels());
    for (std::size_t i = 0; i < r.pixels.size(); ++i)
        r.pixels[i] = static_cast<std::uint8_t>(i + 1);
    auto bytes = r.Serialise();
    // Offset 10 holds the start of the pixels. The loader has to work that out from the depth,
    // here 54 as 24 bits has no palette; following the 999 would lead past the end of the file.
    PutLe32(bytes.data() + 10, 999);
    const auto file = dir.File("b.bmp");
    WriteAll(file, bytes);
    BitmapRecord back;
    back.path = file;
    ASSERT_TRUE(back.LoadFile());
    EXPECT_EQ(back.pixels, r.pixels);
}

TEST(BitmapRecord, ShortFileLeavesRestOfBufferAndStaysInBounds) {
    TempDir dir;
    BitmapRecord r;
    ASSERT_TRUE(r.Init(4, 4, 8, 96, 96));
    ASSERT_TRUE(r.AllocatePixels());
    auto bytes = r.Serialise();
    // Cut back to headers and palette first, so that the six bytes added next are the only pixel
    // data.
    bytes.resize(1078);
    bytes.resize(1078 + 6, 7);  // only 6 of 16 pixel bytes present
    const auto file = dir.File("short.bmp");
    WriteAll(file, bytes);

    BitmapRecord back;
    back.path = file;
    // The filler makes untouched bytes visible: indexes 0 to 5 come from the file, and 6 onwards
    // must still be 0xEE.
    back.pixels.assign(16, 0xEE);  // allocated already: filled as far as the file reaches
    ASSERT_TRUE(back.LoadFile());
    ASSERT_EQ(back.pixels.size(), 16u);
    EXPECT_EQ(back.pixels[5], 7);
    EXPECT_EQ(back.pixels[6], 0xEE);

    // A pre-allocated buffer smaller than the header claims is never overrun.
    BitmapRecord small;
    small.path = dir.File("short.bmp");
    small.pixels.assign(3, 0xAA);
    ASSERT_TRUE(small.LoadFile());
    EXPECT_EQ(small.pixels.size(), 3u);
}

// The claimed size has to be compared with the real file length before any buffer is made. In 32
// bits 65536 x 65536 wraps to 0, so the product also needs a wider type for the check to hold.
TEST(BitmapRecord, HeadersClaimingMoreThanTheFileHoldsAreRefusedBeforeAllocating) {
    TempDir dir;
    BitmapRecord r;
    ASSERT_TRUE(r.Init(4, 4, 8, 96, 96));
    ASSERT_TRUE(r.AllocatePixels());
    auto bytes = r.Serialise();
    PutLe32(bytes.data() + 18, 65536);  // 65536 x 65536: 4 GiB of rows in a 1 KB file
    PutLe32(bytes.data() + 22, 65536);
    const auto file = dir.File("claims.bmp");
    WriteAll(file, bytes);
    BitmapRecord back;
    back.path = file;
    EXPECT_FALSE(back.LoadFile());
    EXPECT_TRUE(back.pixels.empty());

    // A caller that knows the shape it accepts refuses larger ones even when the file is whole.
    BitmapRecord whole;
    whole.path = dir.File("whole.bmp");
    ASSERT_TRUE(r.SaveFile(whole.path));
    // The limit is inclusive: the 4 x 4 image at 8 bits needs 16 bytes, so 15 refuses it and 16
    // lets it through.
    EXPECT_FALSE(whole.LoadFile(15));
    EXPECT_TRUE(whole.LoadFile(16));

    // Devices and folders are no bitmaps.
    for (const std::string& path : {std::string("/dev/zero"), dir.Path().string()}) {
        BitmapRecord device;
        device.path = path;
        EXPECT_FALSE(device.LoadFile()) << path;
    }
}

TEST(BitmapRecord, DamagedHeadersAreRefused) {
    TempDir dir;
    BitmapRecord r;
    ASSERT_TRUE(r.Init(4, 4, 8, 96, 96));
    const auto good = r.Serialise();
    struct Damage {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
    };
    for (const Damage& d : {Damage{"zero width", 18, 0}, Damage{"negative height", 22, 0xFFFFFFF0u},
                            Damage{"depth 3", 28, 3}, Damage{"huge", 18, 0x7FFFFFFFu}}) {
        SCOPED_TRACE(d.what);
        auto bytes = good;
        // The depth at offset 28 is a 16-bit field; a 32-bit write would also change the
        // compression field that follows it.
        if (d.offset == 28) {
            PutLe16(bytes.data() + d.offset, static_cast<std::uint16_t>(d.value));
        } else {
            PutLe32(bytes.data() + d.offset, d.value);
        }
        // The other side is made huge too, so that the product of the two goes far beyond 32 bits.
        if (std::string(d.what) == "huge")
            PutLe32(bytes.data() + 22, 0x7FFFFFFFu);
        const auto file = dir.File("bad.bmp");
        WriteAll(file, bytes);
        BitmapRecord back;
        back.path = file;
        EXPECT_FALSE(back.LoadFile());
        EXPECT_FALSE(back.HasPixels());
        // A refused header must not stay in the record, or a caller could go on with a shape that
        // has no pixels.
        EXPECT_EQ(back.Width(), 0);
    }
    WriteAll(dir.File("tiny.bmp"), {'B', 'M', 1, 2});
    BitmapRecord tiny;
    tiny.path = dir.File("tiny.bmp");
    EXPECT_FALSE(tiny.LoadFile());
}

// LoadFile and OpenStream each write the line once, so two failures give two lines.
TEST(BitmapRecord, MissingFileWritesTheErrorLine) {
    BitmapRecord r;
    r.path = "/nonexistent/folder/x.bmp";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(r.LoadFile());
    EXPECT_FALSE(r.OpenStream());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string(kFileErrorLine) + "\n" + kFileErrorLine + "\n");
}

TEST(BitmapRecord, ExpandToGray8) {
    BitmapRecord bw;
    ASSERT_TRUE(bw.Init(10, 2, 1, 254, 96));
    ASSERT_TRUE(bw.AllocatePixels());
    // The leftmost pixel is the highest bit: 1010 0000 sets pixels 0 and 2, and 0100 0000 in the
    // second byte sets pixel 8 + 1 = 9.
    bw.Row(0)[0] = 0b1010'0000;
    bw.Row(0)[1] = 0b0100'0000;  // pixel 9 set
    bw.Row(1)[0] = 0xFF;
    ASSERT_TRUE(bw.ExpandToGray8());
    EXPECT_EQ(bw.BitsPerPixel(), 8);
    EXPECT_EQ(bw.stride, 12u);
    EXPECT_EQ(bw.DpiX(), 254);
    // Both resolutions come out as 254, although the last argument to Init was 96.
    EXPECT_EQ(PelsPerMeterToDpi(bw.infoHeader.yPelsPerMeter), 254);
    const std::uint8_t row0[10] = {255, 0, 255, 0, 0, 0, 0, 0, 0, 255};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(bw.Row(0)[x], row0[x]) << x;
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(bw.Row(1)[x], 255) << x;
    EXPECT_EQ(bw.palette[77].green, 77);

    // Already 8 bits: false and untouched.
    const auto before = bw.pixels;
    EXPECT_FALSE(bw.ExpandToGray8());
    EXPECT_EQ(bw.pixels, before);
    BitmapRecord empty;
    // With the right depth but no pixel buffer there is nothing to expand, so the call fails.
    ASSERT_TRUE(empty.Init(3, 3, 1, 96, 96));
    EXPECT_FALSE(empty.ExpandToGray8());
}

TEST(BitmapRecord, StreamRowsAfterCreateLike) {
    TempDir dir;
    BitmapRecord src;
    ASSERT_TRUE(src.Init(5, 3, 8, 300, 300));
    BitmapRecord out;
    // Shape and resolution come from src, but the depth is the 1 passed in. The file so far has 54
    // + 8 = 62 bytes.
    ASSERT_TRUE(out.CreateLike(dir.File("o.bmp"), src, 1));
    EXPECT_EQ(ReadAll(dir.File("o.bmp")).size(), 62u);  // headers and the 2-entry palette only
    ASSERT_TRUE(out.OpenStream());
    const std::uint8_t rows[3][4] = {{0x80, 0, 0, 0}, {0x40, 0, 0, 0}, {0xF8, 0, 0, 0}};
    // Writing from the last row to the first shows that WriteRow goes to the position of its row
    // and does not append.
    for (int r = 2; r >= 0; --r)
        ASSERT_TRUE(out.WriteRow(r, rows[r]));
    out.CloseStream();

    BitmapRecord back;
    back.path = dir.File("o.bmp");
    ASSERT_TRUE(back.ReadHeader());
    EXPECT_FALSE(back.HasPixels());
    EXPECT_EQ(back.Width(), 5);
    EXPECT_EQ(back.DpiX(), 300);
    ASSERT_TRUE(back.OpenStream());
    std::uint8_t row[4];
    ASSERT_TRUE(back.ReadRow(1, row));
    EXPECT_EQ(row[0], 0x40);
    // Rows run from 0 to 2, so row 3 is refused rather than read past the image.
    EXPECT_FALSE(back.ReadRow(3, row));
    back.CloseStream();
    ASSERT_TRUE(back.LoadFile());
    EXPECT_EQ(back.Row(2)[0], 0xF8);
}

// At 24 bits the first byte of a pixel is blue. Row 0 has 5 at offsets 0 and 3; row 1 has 9 and an
// untouched 0. The 1 at offset 6 lies in the padding after 2 x 3 bytes, so counts[1] stays 0.
TEST(BitmapRecord, FileHistogramCountsFirstBytes) {
    TempDir dir;
    BitmapRecord c;
    ASSERT_TRUE(c.Init(2, 2, 24, 96, 96));
    ASSERT_TRUE(c.AllocatePixels());
    c.Row(0)[0] = 5;
    c.Row(0)[3] = 5;
    c.Row(1)[0] = 9;  // pixel (0,1) blue = 9; padding bytes never counted
    c.Row(1)[6] = 1;
    ASSERT_TRUE(c.SaveFile(dir.File("c.bmp")));
    std::uint32_t counts[256];
    // Starting from 42 shows that a successful call clears the table first. The same filler
    // further down shows that a refused 1-bit file leaves it unchanged.
    std::fill(std::begin(counts), std::end(counts), 42u);
    ASSERT_TRUE(FileHistogram(dir.File("c.bmp"), counts));
    EXPECT_EQ(counts[5], 2u);
    EXPECT_EQ(counts[9], 1u);
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(counts[1], 0u);

    BitmapRecord bw;
    ASSERT_TRUE(bw.Init(8, 1, 1, 96, 96));
    ASSERT_TRUE(bw.AllocatePixels());
    ASSERT_TRUE(bw.SaveFile(dir.File("bw.bmp")));
    std::fill(std::begin(counts), std::end(counts), 42u);
    EXPECT_FALSE(FileHistogram(dir.File("bw.bmp"), counts));
    EXPECT_EQ(counts[0], 42u);
}

}  // namespace
}  // namespace halvorn
