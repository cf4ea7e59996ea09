#include "engine/grayscale.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "engine/parallel.h"

namespace halvorn {

bool MakeGrayscale(std::span<const std::uint8_t> originalPixels, int width, int height,
                   int polarity, std::vector<std::uint8_t>& baseGray, Histogram& histogram) {
    if (width <= 0 || height <= 0)
        return false;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (originalPixels.size() < count * 4)
        return false;

    const std::uint8_t flat = polarity == 1 ? 0 : 255;
    const std::uint8_t flatGray = GrayValue(flat, flat, flat);
    std::vector<std::uint8_t> gray(count);
    Histogram h;
    // Bands of rows, each counting into its own bins; the integer bins add up to the same
    // counts in any order.
    std::mutex merge;
    ForEachBand(height, 1, [&](RowRange band) {
        std::array<std::uint32_t, 256> bins{};
        const std::size_t first = static_cast<std::size_t>(band.first) * width;
        const std::size_t last = static_cast<std::size_t>(band.last) * width;
        // The conversion first, then the counts: two short dependency-free loops.
        const std::uint8_t* __restrict px = originalPixels.data();
        std::uint8_t* __restrict g = gray.data();
        for (std::size_t i = first; i < last; ++i) {
            const std::uint8_t* p = px + 4 * i;
            const std::uint8_t v = GrayValue(p[0], p[1], p[2]);
            g[i] = p[3] < kOpaqueAlpha ? flatGray : v;
        }
        for (std::size_t i = first; i < last; ++i)
            ++bins[g[i]];
        const std::lock_guard lock(merge);
        for (std::size_t b = 0; b < 256; ++b)
            h.bins[b] += bins[b];
    });
    h.Refresh();
    baseGray = std::move(gray);
    histogram = h;
    return true;
}

}  // namespace halvorn
