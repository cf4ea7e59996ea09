#pragma once

#include <array>
#include <cstdint>

#include "engine/noise_pattern.h"
#include "engine/process_parameters.h"
#include "engine/surface_texture.h"

namespace halvorn {

/// The three noise pattern rows a generated surface takes its blue, green and red palette
/// channels from: three draws r1, r2, r3 of ClassicRandom(seed), row k = integer part of
/// (rk ÷ 32767 × 255) in double precision (0..255).
std::array<int, 3> GeneratedSurfaceRows(std::uint32_t seed);

/// The surface generated from `surfaceColour` (base blue, green, red at 0..2, spread at 3..5)
/// and the noise pattern. Palette entry i, per channel with its pattern row:
///   spread × 2 ÷ 255 × pattern(row, i) − spread + round(base)
/// in single precision, rounded half away from zero and clamped to 0..255 (not-a-number gives
/// 0). Indices: texture rows 0..255 hold pattern row r in columns 0..255 and the same row
/// mirrored in columns 256..511 (column 511 − j holds byte j); rows 256..511 repeat 0..255.
SurfaceTexture GenerateSurface(const ProcessParameters& params, const NoisePattern& pattern,
                               std::uint32_t seed);

/// The colour a generated surface averages to, used when its noise pattern cannot be read:
/// the three base values, rounded half away from zero and clamped to 0..255.
Bgr GeneratedSurfaceMean(const ProcessParameters& params);

}  // namespace halvorn
