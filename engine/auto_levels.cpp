#include "engine/auto_levels.h"

#include "engine/grayscale.h"

namespace halvorn {

Levels AutoLevels(const Histogram& histogram, float low, float high) {
    std::uint64_t n = 0;
    for (const std::uint32_t b : histogram.bins)
        n += b;
    const float total = static_cast<float>(n);
    const auto lowCount = static_cast<std::uint64_t>(total * low + 0.5f);
    const auto highCount = static_cast<std::uint64_t>(total * high + 0.5f);

    Levels levels;
    std::uint64_t cumulative = 0;
    levels.black = 255;
    for (int j = 0; j < 256; ++j) {
        cumulative += histogram.bins[static_cast<std::size_t>(j)];
        if (cumulative >= lowCount) {
            levels.black = j;
            break;
        }
    }
    // below[w] = bins[0] + … + bins[w − 1]; search w down from 255.
    std::uint64_t below = n - histogram.bins[255];
    levels.white = 0;
    for (int w = 255; w >= 1; --w) {
        if (below <= highCount) {
            levels.white = w;
            break;
        }
        below -= histogram.bins[static_cast<std::size_t>(w - 1)];
    }
    // On an image of (almost) one level the two percentiles meet, and the tone table would map
    // every level to black: take the darkest and the brightest level that occur instead, and
    // leave a uniform image as it is.
    if (levels.white <= levels.black) {
        int darkest = -1;
        int brightest = -1;
        for (int j = 0; j < 256; ++j) {
            if (histogram.bins[static_cast<std::size_t>(j)] != 0) {
                if (darkest < 0)
                    darkest = j;
                brightest = j;
            }
        }
        if (darkest >= 0 && brightest > darkest) {
            levels.black = darkest;
            levels.white = brightest;
        } else {
            levels.black = 0;
            levels.white = 255;
        }
    }
    levels.midtone = static_cast<int>((levels.black + levels.white) * 0.5 + 0.5);
    return levels;
}

Histogram AutoLevelsHistogram(const Histogram& histogram,
                              std::span<const std::uint8_t> originalPixels, int polarity) {
    std::uint64_t transparent = 0;
    for (std::size_t i = 3; i < originalPixels.size(); i += 4) {
        if (originalPixels[i] < kOpaqueAlpha)
            ++transparent;
    }
    return AutoLevelsHistogram(histogram, transparent, polarity);
}

Histogram AutoLevelsHistogram(const Histogram& histogram, std::uint64_t transparent, int polarity) {
    Histogram copy = histogram;
    std::uint32_t& bin = copy.bins[polarity == 1 ? 0 : 255];
    if (transparent <= bin)
        bin -= transparent;
    bool empty = true;
    for (const std::uint32_t b : copy.bins)
        empty = empty && b == 0;
    if (empty)
        copy.bins[255] = 1;
    copy.Refresh();
    return copy;
}

}  // namespace halvorn
