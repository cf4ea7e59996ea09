#include "engine/tone.h"

#include <algorithm>
#include <cmath>

namespace halvorn {

std::array<std::uint8_t, 256> ToneTable(int black, int white, float gamma) {
    const double g = gamma > 0.0f ? static_cast<double>(gamma) : 1.0;
    const double range = std::max(0.1, static_cast<double>(white) - static_cast<double>(black));
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        double d = (static_cast<double>(i) - black) / range;
        d = std::clamp(d, 0.0, 1.0);
        table[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(std::pow(d, 1.0 / g) * 255.0);
    }
    return table;
}

void ApplyTone(std::span<const std::uint8_t> baseGray, const ProcessParameters& params,
               std::vector<std::uint8_t>& adjusted) {
    adjusted.assign(baseGray.begin(), baseGray.end());
    if (params.grayscaleEnabled == 0)
        return;
    const auto table = ToneTable(params.black, params.white, params.gamma);
    for (std::uint8_t& v : adjusted)
        v = table[v];
}

}  // namespace halvorn
