#include "engine/tone.h"

#include <algorithm>
#include <cmath>

#include "engine/parallel.h"

namespace halvorn {

std::array<std::uint8_t, 256> ToneTable(int black, int white, float gamma) {
    // A gamma that is not a number fails the comparison and counts as 1 too.
    const double g = gamma > 0.0f ? static_cast<double>(gamma) : 1.0;
    // The lower limit prevents a division by zero: with black and white both 100, entries up to
    // 100 are 0 and those from 101 are 255.
    const double range = std::max(0.1, static_cast<double>(white) - static_cast<double>(black));
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        double d = (static_cast<double>(i) - black) / range;
        d = std::clamp(d, 0.0, 1.0);
        // With black 0, white 255 and gamma 2, entry 64 is 127 (from 127.75).
        table[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(std::pow(d, 1.0 / g) * 255.0);
    }
    return table;
}

void ApplyTone(std::span<const std::uint8_t> baseGray, const ProcessParameters& params,
               std::vector<std::uint8_t>& adjusted) {
    if (params.grayscaleEnabled == 0) {
        adjusted.assign(baseGray.begin(), baseGray.end());
        return;
    }
    const auto table = ToneTable(params.black, params.white, params.gamma);
    adjusted.resize(baseGray.size());
    // Blocks of 64 KiB pixels, cut into bands for the engine's threads.
    constexpr std::size_t kBlock = 65536;
    const auto blocks = static_cast<int>((baseGray.size() + kBlock - 1) / kBlock);
    const std::uint8_t* in = baseGray.data();
    std::uint8_t* out = adjusted.data();
    ForEachBand(blocks, 1, [&](RowRange band) {
        const std::size_t first = static_cast<std::size_t>(band.first) * kBlock;
        const std::size_t last =
            std::min(baseGray.size(), static_cast<std::size_t>(band.last) * kBlock);
        // A copy of the table the band's own, and pointers that say they meet nothing else:
        // bytes written may alias any byte, so without them the loop reloads all three.
        const std::array<std::uint8_t, 256> local = table;
        const std::uint8_t* __restrict from = in + first;
        std::uint8_t* __restrict to = out + first;
        const std::size_t count = last - first;
        for (std::size_t i = 0; i < count; ++i)
            to[i] = local[from[i]];
    });
}

}  // namespace halvorn
