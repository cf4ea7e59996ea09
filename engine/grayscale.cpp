#include "engine/grayscale.h"

namespace halvorn {

bool MakeGrayscale(std::span<const std::uint8_t> originalPixels, int width, int height,
                   int polarity, std::vector<std::uint8_t>& baseGray, Histogram& histogram) {
    if (width <= 0 || height <= 0)
        return false;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (originalPixels.size() < count * 4)
        return false;

    const std::uint8_t flat = polarity == 1 ? 0 : 255;
    std::vector<std::uint8_t> gray(count);
    Histogram h;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* px = originalPixels.data() + 4 * i;
        const std::uint8_t g =
            px[3] < kOpaqueAlpha ? GrayValue(flat, flat, flat) : GrayValue(px[0], px[1], px[2]);
        gray[i] = g;
        ++h.bins[g];
    }
    h.Refresh();
    baseGray = std::move(gray);
    histogram = h;
    return true;
}

}  // namespace halvorn
