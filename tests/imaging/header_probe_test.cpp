#include "engine/imaging/header_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/bitmap_record.h"
#include "image_test_support.h"

namespace halvorn {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::PngChunk;

void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}
Bytes Be16(std::uint32_t v) {
    return {std::uint8_t(v >> 8), std::uint8_t(v)};
}
Bytes Be32Bytes(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

Bytes Bmp(int width, int height, int bpp, float dpi) {
    BitmapRecord r;
    EXPECT_TRUE(r.Init(width, height, bpp, dpi, dpi));
    EXPECT_TRUE(r.AllocatePixels());
    return r.Serialise();
}

Bytes Png(std::uint32_t w, std::uint32_t h, int depth, int colour, const Bytes& phys, bool iend) {
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr = Be32Bytes(w);
    Append(ihdr, Be32Bytes(h));
    Append(ihdr, {std::uint8_t(depth), std::uint8_t(colour), 0, 0, 0});
    Append(out, PngChunk("IHDR", ihdr));
    if (!phys.empty())
        Append(out, PngChunk("pHYs", phys));
    Append(out, PngChunk("IDAT", {0x78, 0x9C, 0x03, 0x00}));
    if (iend)
        Append(out, PngChunk("IEND", {}));
    return out;
}

Bytes Phys(std::uint32_t x, std::uint32_t y, std::uint8_t unit) {
    Bytes b = Be32Bytes(x);
    Append(b, Be32Bytes(y));
    b.push_back(unit);
    return b;
}

/// SOI, optional JFIF density, a baseline frame header, one scan whose entropy data holds
/// stuffed bytes and a restart marker, then EOI when asked.
Bytes Jpeg(int unit, int xDensity, int yDensity, int components, bool eoi) {
    Bytes out = {0xFF, 0xD8};
    if (unit >= 0) {
        Append(out, {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, std::uint8_t(unit)});
        Append(out, Be16(std::uint32_t(xDensity)));
        Append(out, Be16(std::uint32_t(yDensity)));
        Append(out, {0, 0});
    }
    Append(out, {0xFF, 0xC0});
    Append(out, Be16(8 + 3 * std::uint32_t(components)));
    Append(out, {8, 0x01, 0x2C, 0x01, 0x90, std::uint8_t(components)});  // 300 high, 400 wide
    for (int c = 0; c < components; ++c)
        Append(out, {std::uint8_t(c + 1), 0x11, 0});
    Append(out, {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 63, 0});
    Append(out, {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xFF, 0x00, 0x78});
    out.resize(out.size() + 300, 0x55);  // enough coded data for the 50 x 38 blocks
    if (eoi)
        Append(out, {0xFF, 0xD9});
    return out;
}

struct TiffField {
    std::uint16_t tag, type;
    std::uint32_t count, value;
};

/// A TIFF with its directory at offset 8, values placed after it, little- or big-endian.
Bytes Tiff(bool big, std::vector<TiffField> fields, const Bytes& extra, std::size_t total) {
    auto u16 = [&](std::uint32_t v) {
        return big ? Bytes{std::uint8_t(v >> 8), std::uint8_t(v)}
                   : Bytes{std::uint8_t(v), std::uint8_t(v >> 8)};
    };
    auto u32 = [&](std::uint32_t v) {
        Bytes hi = u16(v >> 16), lo = u16(v & 0xFFFF);
        Bytes out = big ? hi : lo;
        Append(out, big ? lo : hi);
        return out;
    };
    Bytes out = big ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
    Append(out, u32(8));
    Append(out, u16(std::uint32_t(fields.size())));
    for (const auto& f : fields) {
        Append(out, u16(f.tag));
        Append(out, u16(f.type));
        Append(out, u32(f.count));
        if (f.type == 3 && f.count == 1) {
            Append(out, u16(f.value));
            Append(out, {0, 0});
        } else {
            Append(out, u32(f.value));
        }
    }
    Append(out, u32(0));
    Append(out, extra);
    out.resize(std::max(out.size(), total), 0);
    return out;
}

/// Offset of the values after a directory of 10 fields: header, count, fields, next link.
constexpr std::uint32_t kTiffExtra = 8 + 2 + 10 * 12 + 4;

Bytes Rational(bool big, std::uint32_t num, std::uint32_t den) {
    Bytes n = Be32Bytes(num), d = Be32Bytes(den);
    if (!big) {
        std::reverse(n.begin(), n.end());
        std::reverse(d.begin(), d.end());
    }
    Append(n, d);
    return n;
}

Bytes RgbTiff(bool big, std::uint32_t unit, std::uint32_t stripBytes, std::size_t total) {
    Bytes extra = Rational(big, 300, 1);   // x at kTiffExtra
    Append(extra, Rational(big, 600, 2));  // y at kTiffExtra + 8
    const Bytes bps = big ? Bytes{0, 8, 0, 8, 0, 8} : Bytes{8, 0, 8, 0, 8, 0};
    Append(extra, bps);  // bits per sample at kTiffExtra + 16
    return Tiff(big,
                {{256, 3, 1, 40},
                 {257, 4, 1, 30},
                 {258, 3, 3, kTiffExtra + 16},
                 {262, 3, 1, 2},
                 {273, 4, 1, 200},
                 {277, 3, 1, 3},
                 {279, 4, 1, stripBytes},
                 {282, 5, 1, kTiffExtra},
                 {283, 5, 1, kTiffExtra + 8},
                 {296, 3, 1, unit}},
                extra, total);
}

struct ProbeCase {
    const char* name;
    Bytes bytes;
    SniffedFormat format;
    std::int64_t width, height;
    int bits;
    double dpiX, dpiY;
    bool truncated;
};

std::vector<ProbeCase> ProbeCases() {
    Bytes bmpTopDown = Bmp(4, 3, 24, 96);
    bmpTopDown[22] = 0xFD;  // height -3
    bmpTopDown[23] = bmpTopDown[24] = bmpTopDown[25] = 0xFF;
    Bytes bmpShort = Bmp(10, 10, 24, 300);
    bmpShort.resize(bmpShort.size() - 1);
    Bytes bmpOs2 = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0,  26, 0, 0, 0, 12,
                    0,   0,   0, 1, 0, 1, 0, 1, 0, 24, 0,  1, 2, 3, 0};
    Bytes bmpRle = Bmp(100, 100, 8, 96);
    bmpRle[30] = 1;  // RLE8: extent unknown, not judged
    bmpRle.resize(1100);
    return {
        {"bmp_96dpi", Bmp(4, 3, 24, 96), SniffedFormat::Bmp, 4, 3, 24, 96.012, 96.012, false},
        {"bmp_no_resolution", Bmp(5, 2, 8, 0), SniffedFormat::Bmp, 5, 2, 8, 0, 0, false},
        {"bmp_1bit", Bmp(33, 2, 1, 300), SniffedFormat::Bmp, 33, 2, 1, 299.9994, 299.9994, false},
        {"bmp_top_down", bmpTopDown, SniffedFormat::Bmp, 4, 3, 24, 96.012, 96.012, false},
        {"bmp_rows_cut_short", bmpShort, SniffedFormat::Bmp, 10, 10, 24, 299.9994, 299.9994, true},
        {"bmp_os2_header", bmpOs2, SniffedFormat::Bmp, 1, 1, 24, 0, 0, false},
        {"bmp_rle_not_judged", bmpRle, SniffedFormat::Bmp, 100, 100, 8, 96.012, 96.012, false},
        {"bmp_header_cut", Bytes(bmpShort.begin(), bmpShort.begin() + 30), SniffedFormat::Bmp, 0, 0,
         0, 0, 0, true},
        {"png_rgba_3780ppm", Png(7, 9, 8, 6, Phys(3780, 11811, 1), true), SniffedFormat::Png, 7, 9,
         32, 96.012, 299.9994, false},
        {"png_palette_4bit", Png(7, 9, 4, 3, {}, true), SniffedFormat::Png, 7, 9, 4, 0, 0, false},
        {"png_gray16", Png(1, 1, 16, 0, {}, true), SniffedFormat::Png, 1, 1, 16, 0, 0, false},
        {"png_rgb", Png(2, 2, 8, 2, {}, true), SniffedFormat::Png, 2, 2, 24, 0, 0, false},
        {"png_aspect_only", Png(7, 9, 8, 2, Phys(3780, 3780, 0), true), SniffedFormat::Png, 7, 9,
         24, 0, 0, false},
        {"png_without_iend", Png(7, 9, 8, 2, {}, false), SniffedFormat::Png, 7, 9, 24, 0, 0, true},
        {"jpeg_dpi", Jpeg(1, 300, 150, 3, true), SniffedFormat::Jpeg, 400, 300, 24, 300, 150,
         false},
        {"jpeg_dots_per_cm", Jpeg(2, 100, 100, 1, true), SniffedFormat::Jpeg, 400, 300, 8, 254, 254,
         false},
        {"jpeg_aspect_only", Jpeg(0, 1, 1, 3, true), SniffedFormat::Jpeg, 400, 300, 24, 0, 0,
         false},
        {"jpeg_without_jfif", Jpeg(-1, 0, 0, 4, true), SniffedFormat::Jpeg, 400, 300, 32, 0, 0,
         false},
        {"jpeg_without_eoi", Jpeg(1, 72, 72, 3, false), SniffedFormat::Jpeg, 400, 300, 24, 72, 72,
         true},
        {"jpeg_soi_only", {0xFF, 0xD8}, SniffedFormat::Jpeg, 0, 0, 0, 0, 0, true},
        {"tiff_le_inch", RgbTiff(false, 2, 3600, 3800), SniffedFormat::Tiff, 40, 30, 24, 300, 300,
         false},
        {"tiff_be_cm", RgbTiff(true, 3, 3600, 3800), SniffedFormat::Tiff, 40, 30, 24, 762, 762,
         false},
        {"tiff_no_unit", RgbTiff(false, 1, 3600, 3800), SniffedFormat::Tiff, 40, 30, 24, 0, 0,
         false},
        {"tiff_strip_past_end", RgbTiff(false, 2, 3600, 3799), SniffedFormat::Tiff, 40, 30, 24, 300,
         300, true},
        {"tiff_directory_past_end",
         {'I', 'I', 42, 0, 0xFF, 0, 0, 0},
         SniffedFormat::Tiff,
         0,
         0,
         0,
         0,
         0,
         true},
        {"text", {'h', 'e', 'l', 'l', 'o'}, SniffedFormat::Unknown, 0, 0, 0, 0, 0, false},
        {"empty", {}, SniffedFormat::Unknown, 0, 0, 0, 0, 0, false},
    };
}

TEST(HeaderProbe, ReadsHeaderFacts) {
    for (const ProbeCase& c : ProbeCases()) {
        SCOPED_TRACE(c.name);
        const HeaderFacts f = ProbeHeader(c.bytes);
        EXPECT_EQ(f.format, c.format);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(f.bitsPerPixel, c.bits);
        EXPECT_NEAR(f.dpiX, c.dpiX, 0.001);
        EXPECT_NEAR(f.dpiY, c.dpiY, 0.001);
        EXPECT_EQ(f.truncated, c.truncated);
    }
}

TEST(HeaderProbe, EveryPrefixOfAValidFileIsSafeAndNeverComplete) {
    // Each cut of a valid file must be probed without reading outside it; the container's
    // own end marker (or extent) tells a cut file from a whole one.
    const std::vector<ProbeCase> cases = ProbeCases();
    for (const char* name : {"bmp_96dpi", "png_rgba_3780ppm", "jpeg_dpi", "tiff_le_inch"}) {
        SCOPED_TRACE(name);
        const auto it = std::find_if(cases.begin(), cases.end(), [&](const ProbeCase& c) {
            return std::string(c.name) == name;
        });
        ASSERT_NE(it, cases.end());
        for (std::size_t n = 2; n < it->bytes.size(); ++n) {
            const Bytes cut(it->bytes.begin(), it->bytes.begin() + static_cast<std::ptrdiff_t>(n));
            const HeaderFacts f = ProbeHeader(cut);
            ASSERT_TRUE(f.truncated || f.format == SniffedFormat::Unknown) << "cut at " << n;
        }
    }
}

TEST(HeaderProbe, RandomCorruptionNeverReadsOutside) {
    std::mt19937 random(1234);
    for (const ProbeCase& c : ProbeCases()) {
        if (c.bytes.size() < 4)
            continue;
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 200; ++round) {
            Bytes b = c.bytes;
            for (int k = 0; k < 4; ++k)
                b[2 + random() % (b.size() - 2)] = std::uint8_t(random());
            const HeaderFacts f = ProbeHeader(b);
            EXPECT_GE(f.width, 0);
            EXPECT_GE(f.height, 0);
        }
    }
}

/// A little-endian baseline TIFF of one 8-bit gray strip; the header may state other rows and
/// bits per sample than the strip holds.
Bytes RawTiff(std::uint32_t width, std::uint32_t rows, std::uint32_t statedRows,
              std::uint32_t bitsPerSample) {
    Bytes out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const std::uint16_t entries = 8;
    const std::uint32_t dataAt = 8 + 2 + entries * 12 + 4;
    auto u16 = [&](std::uint16_t v) { Append(out, {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    auto u32 = [&](std::uint32_t v) {
        Append(out, {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                     std::uint8_t(v >> 24)});
    };
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        u16(tag);
        u16(type);
        u32(1);
        u32(value);
    };
    u16(entries);
    entry(256, 4, width);
    entry(257, 4, statedRows);
    entry(258, 4, bitsPerSample);
    entry(259, 3, 1);
    entry(262, 3, 1);
    entry(273, 4, dataAt);
    entry(278, 4, statedRows);
    entry(279, 4, width * rows);
    u32(0);
    out.resize(out.size() + std::size_t{width} * rows, 128);
    return out;
}

TEST(HeaderProbe, BitmapsWithoutWidthOrRowsAreDamaged) {
    const Bytes good = Bmp(4, 4, 24, 96);
    EXPECT_FALSE(ProbeHeader(good).truncated);
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
    };
    for (const Case c :
         {Case{"negative width", 18, 0xDA006969u}, Case{"zero width", 18, 0},
          Case{"rows start past the end", 10, 0x10014u}, Case{"no bitmap header", 14, 0}}) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[c.offset + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
        bytes[30] = 1;  // RLE8: the uncompressed extent check alone would not see it
        EXPECT_TRUE(ProbeHeader(bytes).truncated);
    }
}

TEST(HeaderProbe, BitmapHeadersOfNoKnownSizeCodingOrPlaceAreDamaged) {
    const Bytes good = Bmp(4, 4, 24, 96);
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        bool damaged;
    };
    for (const Case c :
         {Case{"header of 41 bytes", 14, 41, true}, Case{"header of 1000 bytes", 14, 1000, true},
          Case{"header size of junk", 14, 0x1F7F0001u, true},
          Case{"version 5 header before the rows", 14, 124, true},
          Case{"rows inside the headers", 10, 1, true},
          Case{"rows right after the headers", 10, 54, false}, Case{"coding 7", 30, 7, true},
          Case{"bit fields", 30, 3, false}}) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[c.offset + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
        EXPECT_EQ(ProbeHeader(bytes).truncated, c.damaged);
    }
}

TEST(HeaderProbe, JpegFramesMustHoldABitPerBlock) {
    // 400 x 300 with 3 components, each sampled fully: 50 x 38 blocks need 1900 bits.
    Bytes bytes = Jpeg(1, 300, 300, 3, true);
    EXPECT_FALSE(ProbeHeader(bytes).truncated);
    // The same few hundred bytes claiming 40000 x 10000 pixels (the size fuzzing found).
    const std::size_t frame = 2 + 18 + 5;  // SOI, JFIF segment, frame marker and length, precision
    bytes[frame] = 10000 >> 8;
    bytes[frame + 1] = 10000 & 255;
    bytes[frame + 2] = 40000 >> 8;
    bytes[frame + 3] = 40000 & 255;
    const HeaderFacts facts = ProbeHeader(bytes);
    EXPECT_EQ(facts.width, 40000);
    EXPECT_EQ(facts.height, 10000);
    EXPECT_TRUE(facts.truncated);
    // Stray 0xFF 0x00 bytes before the frame, skipped by decoders, must not hide it.
    Bytes stray = bytes;
    stray.insert(stray.begin() + 2, {0xFF, 0x00, 0x00, 0x20});
    const HeaderFacts hidden = ProbeHeader(stray);
    EXPECT_EQ(hidden.width, 40000);
    EXPECT_TRUE(hidden.truncated);
}

TEST(HeaderProbe, RawTiffStripsMustHoldEveryStatedRow) {
    EXPECT_FALSE(ProbeHeader(RawTiff(400, 20, 20, 8)).truncated);
    // ImageLength raised far past the one strip the file holds.
    const HeaderFacts raised = ProbeHeader(RawTiff(400, 20, 65535, 8));
    EXPECT_EQ(raised.height, 65535);
    EXPECT_TRUE(raised.truncated);
}

TEST(HeaderProbe, HugeBitsPerSampleDoNotOverflow) {
    const HeaderFacts facts = ProbeHeader(RawTiff(4, 4, 4, 0x7FFFFFF0u));
    EXPECT_GT(facts.bitsPerPixel, 0);
    EXPECT_TRUE(facts.truncated);
}

}  // namespace

}  // namespace halvorn
