/*
 * Builds a 512 × 512 indexed surface from a seed, six colour parameters and a 256 × 256 noise
 * pattern. The seed picks the three pattern rows that shape the palette, while the index bytes
 * come from the whole pattern, so two seeds give equal indices under possibly different palettes.
 * GeneratedSurfaceMean needs neither seed nor pattern and uses the base colours alone.
 */
#include "engine/surface_generated.h"

#include <algorithm>
#include <cmath>

#include "engine/classic_random.h"

namespace halvorn {

namespace {

std::uint8_t ToByte(float v) {
    // Tested first because clamp lets a not-a-number through, and converting that to a byte is
    // undefined.
    if (std::isnan(v))
        return 0;
    return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
}

}  // namespace

std::array<int, 3> GeneratedSurfaceRows(std::uint32_t seed) {
    ClassicRandom random(seed);
    std::array<int, 3> rows{};
    for (int& row : rows) {
        const int r = random.Next();
        // A draw of 16384 gives 127.5 and so row 127; row 255 needs the largest draw.
        row = static_cast<int>(static_cast<double>(r) / kClassicRandomMax * 255.0);
    }
    return rows;
}

SurfaceTexture GenerateSurface(const ProcessParameters& params, const NoisePattern& pattern,
                               std::uint32_t seed) {
    const std::array<int, 3> rows = GeneratedSurfaceRows(seed);
    auto channel = [&](int c, int i) {
        const float spread = params.surfaceColour[static_cast<std::size_t>(3 + c)];
        const float base = std::round(params.surfaceColour[static_cast<std::size_t>(c)]);
        const float p = pattern.Row(rows[static_cast<std::size_t>(c)])[i];
        // With spread 20 and base 100, p = 0 gives 80 and p = 255 gives 120.
        return ToByte(spread * 2.0f / 255.0f * p - spread + base);
    };
    SurfaceTexture texture;
    for (int i = 0; i < 256; ++i) {
        texture.palette[static_cast<std::size_t>(i)] =
            PaletteEntry{channel(0, i), channel(1, i), channel(2, i), 0};
    }
    for (int r = 0; r < kTextureSize; ++r) {
        const std::uint8_t* source = pattern.Row(r % kNoisePatternSize);
        std::uint8_t* row = texture.Row(r);
        // Columns 255 and 256 receive the same byte, so the mirrored halves meet without a jump.
        for (int j = 0; j < kNoisePatternSize; ++j) {
            row[j] = source[j];
            row[kTextureSize - 1 - j] = source[j];
        }
    }
    return texture;
}

Bgr GeneratedSurfaceMean(const ProcessParameters& params) {
    return Bgr{ToByte(params.surfaceColour[0]), ToByte(params.surfaceColour[1]),
               ToByte(params.surfaceColour[2])};
}

}  // namespace halvorn
