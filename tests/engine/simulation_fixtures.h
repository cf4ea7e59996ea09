#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/bitmap_record.h"
#include "engine/noise_pattern.h"
#include "engine/surface_texture.h"
#include "test_files.h"

namespace halvorn::testing {

/// The bytes of an 8-bit BMP (pixel data at 1078): palette(i) and index(x, r) for stored row r.
inline std::vector<std::uint8_t> PictureBytes(int width, int height,
                                              const std::function<PaletteEntry(int)>& palette,
                                              const std::function<std::uint8_t(int, int)>& index) {
    BitmapRecord r;
    EXPECT_TRUE(r.Init(width, height, 8, 250, 250));
    EXPECT_TRUE(r.AllocatePixels());
    for (int i = 0; i < 256; ++i)
        r.palette[static_cast<std::size_t>(i)] = palette(i);
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x)
            r.Row(row)[x] = index(x, row);
    }
    return r.Serialise();
}

/// A 512 × 512 material picture with a distinct colour per index and indices that vary with
/// both coordinates.
inline PaletteEntry TestPaletteEntry(int i) {
    return PaletteEntry{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                        static_cast<std::uint8_t>((i * 7) & 255), 0};
}
inline std::uint8_t TestIndex(int x, int r) {
    return static_cast<std::uint8_t>((x * 3 + r * 5 + (x * r) / 7) & 255);
}
inline void WriteTestPicture(const std::string& path) {
    WriteAll(path, PictureBytes(512, 512, TestPaletteEntry, TestIndex));
}

/// A 256 × 256 noise pattern file with pattern(x, r) at stored row r.
inline void WriteNoisePattern(const std::string& path,
                              const std::function<std::uint8_t(int, int)>& pattern) {
    WriteAll(path, PictureBytes(
                       256, 256,
                       [](int i) {
                           return PaletteEntry{std::uint8_t(i), 0, 0, 0};
                       },
                       pattern));
}

/// A 1-bit engraved record: bit(x, y) with y counted from the top of the picture.
inline BitmapRecord OneBit(int width, int height, const std::function<bool(int, int)>& bit,
                           float dpi = 300) {
    BitmapRecord r;
    EXPECT_TRUE(r.Init(width, height, 1, dpi, dpi));
    EXPECT_TRUE(r.AllocatePixels());
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = r.Row(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            if (bit(x, y))
                row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
        }
    }
    return r;
}

/// An 8-bit engraved record: value(x, y) with y counted from the top.
inline BitmapRecord Gray8(int width, int height, const std::function<std::uint8_t(int, int)>& value,
                          float dpi = 300) {
    BitmapRecord r;
    EXPECT_TRUE(r.Init(width, height, 8, dpi, dpi));
    EXPECT_TRUE(r.AllocatePixels());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            r.Row(height - 1 - y)[x] = value(x, y);
    }
    return r;
}

/// Pixel (x, y), y from the top, of a 24-bit record.
inline Bgr PixelAt(const BitmapRecord& r, int x, int y) {
    const std::uint8_t* p = r.Row(r.Height() - 1 - y) + 3 * x;
    return Bgr{p[0], p[1], p[2]};
}

}  // namespace halvorn::testing
