#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "engine/bitmap_record.h"

namespace halvorn::testing {

/// An 8-bit record whose stored pixel (x, r) is value(x, r); padding bytes zero.
inline BitmapRecord GrayRecord(int width, int height, const std::function<int(int x, int r)>& value,
                               float dpi = 300) {
    BitmapRecord record;
    record.Init(width, height, 8, dpi, dpi);
    record.AllocatePixels();
    for (int r = 0; r < height; ++r) {
        for (int x = 0; x < width; ++x)
            record.Row(r)[x] = static_cast<std::uint8_t>(value(x, r));
    }
    return record;
}

/// Stored rows bottom-up as a vector of rows (first `width` bytes each).
inline std::vector<std::vector<int>> Rows(const BitmapRecord& record) {
    std::vector<std::vector<int>> rows;
    for (int r = 0; r < record.Height(); ++r)
        rows.emplace_back(record.Row(r), record.Row(r) + record.Width());
    return rows;
}

/// Uniformly random bytes from a seeded generator (raw engine output, so the same on every
/// standard library).
inline BitmapRecord RandomGray(int width, int height, std::uint32_t seed) {
    std::mt19937 random(seed);
    return GrayRecord(width, height, [&](int, int) { return static_cast<int>(random() & 0xFF); });
}

/// A deterministic photo-like picture, top row first, unpadded: smooth shading, a bright disc
/// and a dark bar with sharp borders, and seeded grain.
inline std::vector<std::uint8_t> PhotoLike(int width, int height, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    const double cx = width * 0.62;
    const double cy = height * 0.4;
    const double radius = std::min(width, height) * 0.22;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double v = 40.0 + 150.0 * x / std::max(1, width - 1) +
                       30.0 * std::sin(y * 0.11) * std::cos(x * 0.07);
            if (std::hypot(x - cx, y - cy) < radius)
                v += 70.0;
            if (x > width / 5 && x < width / 3 && y > height / 2)
                v -= 90.0;
            v += static_cast<int>(random() % 17) - 8;
            pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    }
    return pixels;
}

}  // namespace halvorn::testing
