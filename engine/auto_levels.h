#pragma once

#include <cstdint>
#include <span>

#include "engine/histogram.h"

namespace halvorn {

struct Levels {
    int black = 0;
    int white = 255;
    int midtone = 128;  ///< provisional: integer part of ((black + white) × 0.5 + 0.5)
};

/// Black and white points from the histogram: with N the bin total, L = (int)(N × low + 0.5)
/// and H = (int)(N × high + 0.5) in single precision; black is the first j whose cumulative
/// count reaches L; white the largest w (searching down from 255) whose cumulative count of
/// bins below w is at most H. When the two meet (white <= black, an image of almost one level)
/// black and white become the darkest and the brightest level that occur; when those are equal
/// too (a uniform or empty histogram) black stays 0 and white 255, so the image passes unchanged.
Levels AutoLevels(const Histogram& histogram, float low = 0.01f, float high = 0.99f);

/// The histogram automatic levels use on a newly loaded image: the transparent pixels (alpha
/// below 200) are taken out of bin 255 (bin 0 when polarity is 1) when that bin holds at least
/// as many; an all-zero result gets bin 255 = 1.
Histogram AutoLevelsHistogram(const Histogram& histogram,
                              std::span<const std::uint8_t> originalPixels, int polarity);
/// The same with the transparent pixels already counted.
Histogram AutoLevelsHistogram(const Histogram& histogram, std::uint64_t transparentPixels,
                              int polarity);

}  // namespace halvorn
