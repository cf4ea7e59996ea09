#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/histogram.h"

namespace halvorn {

/// gray = integer part of (0.74 × green + 0.03 × blue + 0.23 × red + 0.5) in double precision,
/// summed in that order.
inline std::uint8_t GrayValue(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    const double v = 0.74 * green + 0.03 * blue + 0.23 * red + 0.5;
    return static_cast<std::uint8_t>(v);
}

/// Alpha below this counts as transparent.
inline constexpr std::uint8_t kOpaqueAlpha = 200;

/// Base gray of a colour original (4 bytes blue, green, red, alpha per pixel, top row first,
/// unpadded). Transparent pixels become white (black when polarity is 1) before conversion.
/// Fills `baseGray` (width × height bytes) and the histogram (bins, total, largest, display
/// markers 0/128/256). False, with both left as they were, when the buffer is too small.
bool MakeGrayscale(std::span<const std::uint8_t> originalPixels, int width, int height,
                   int polarity, std::vector<std::uint8_t>& baseGray, Histogram& histogram);

}  // namespace halvorn
