#include "engine/screen.h"

#include <algorithm>
#include <cmath>

namespace halvorn {

bool ScreenUsesNoise(float gain) {
    return !(gain < 0.01f);
}

ScreenThresholds::ScreenThresholds(const NoisePattern& pattern, float gain) : pattern_(pattern) {
    // In 64 bits and kept to −1..255 (which decides "t < value" for every value 0..255 as the
    // exact sum would), so a gain far outside 0..1 cannot overflow.
    auto whole = [](float v) {
        return static_cast<std::int64_t>(std::clamp(std::round(v), -1e15f, 1e15f));
    };
    const std::int64_t m = whole(gain * 128.0f);
    const std::int64_t o = whole((1.0f - gain) * 128.0f);
    for (int g = 0; g < 256; ++g) {
        const float scaled = static_cast<float>(m) * static_cast<float>(g) / 128.0f;
        table_[static_cast<std::size_t>(g)] =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(o + whole(scaled), -1, 255));
    }
}

void ScreenThresholds::FillRow(int y, int width, std::int32_t* thresholds) const {
    if (!pattern_) {
        std::fill(thresholds, thresholds + width, kPlainThreshold);
        return;
    }
    const std::uint8_t* row = pattern_->Row(y % kNoisePatternSize);
    for (int x = 0; x < width; ++x)
        thresholds[x] = table_[row[x % kNoisePatternSize]];
}

ScreenThresholds LoadScreenThresholds(float gain, const std::string& patternPath) {
    if (!ScreenUsesNoise(gain))
        return ScreenThresholds();
    const std::optional<NoisePattern> pattern = LoadNoisePattern(patternPath);
    if (!pattern)
        return ScreenThresholds();
    return ScreenThresholds(*pattern, gain);
}

void ThresholdWorkingRow(const std::int32_t* values, int width, std::int32_t threshold,
                         std::uint8_t* out) noexcept {
    for (int x = 0; x < width; ++x)
        out[x] = threshold < values[x] ? 255 : 0;
}

ErrorScale::ErrorScale(DiffusionFactors factors) {
    for (std::int32_t diff = -255; diff <= 255; ++diff) {
        const float factor = diff >= 0 ? factors.positive : factors.negative;
        // |J| ≥ 4096 saturates every neighbour whatever its share, so keeping J within ±2^20
        // changes no result and keeps SpreadError's products within 32 bits.
        const float j = std::nearbyint(static_cast<float>(diff) * factor);
        table_[static_cast<std::size_t>(diff + 255)] =
            static_cast<std::int32_t>(std::clamp(j, -1048576.0f, 1048576.0f));
    }
}

/*
 * The row is a chain: each pixel's value depends on the error of the pixel before it. The
 * value of the next pixel and the three pending values of the row below stay in registers
 * (`right`, `lowerLeft`, `lower`); a value of the row below is stored once no later pixel of
 * this row can reach it.
 */
void DiffuseRow(std::int32_t* current, std::int32_t* below, const std::int32_t* thresholds,
                int width, const ErrorScale& scale, std::uint8_t* out) noexcept {
    out[0] = thresholds[0] < current[0] ? 255 : 0;
    if (width < 2)
        return;
    if (width > 2) {
        std::int32_t value = current[1];
        std::int32_t lowerLeft = below[0];
        std::int32_t lower = below[1];
        for (int x = 1; x < width - 1; ++x) {
            const std::int32_t o = -static_cast<std::int32_t>(thresholds[x] < value) & 255;
            out[x] = static_cast<std::uint8_t>(o);
            const std::int32_t j = scale(value - o);
            const std::int32_t lowerRight = SpreadError(below[x + 1], j, 1);
            below[x - 1] = SpreadError(lowerLeft, j, 3);
            lowerLeft = SpreadError(lower, j, 5);
            lower = lowerRight;
            value = SpreadError(current[x + 1], j, 7);
            current[x + 1] = value;
        }
        below[width - 2] = lowerLeft;
        below[width - 1] = lower;
    }
    out[width - 1] = thresholds[width - 1] < current[width - 1] ? 255 : 0;
}

bool ScreenRows(RowSource& in, RowSink& out, int width, int height, DiffusionFactors factors,
                const ScreenThresholds& thresholds) {
    if (width <= 0 || height <= 0)
        return false;
    const auto w = static_cast<std::size_t>(width);
    std::vector<std::int32_t> current(w);
    std::vector<std::int32_t> below(w);
    std::vector<std::int32_t> rowThresholds(w);

    const std::uint8_t* first = in.Fetch(0);
    if (!first)
        return false;
    std::copy(first, first + width, current.begin());

    const ErrorScale scale(factors);
    std::int32_t lastThreshold = kPlainThreshold;
    for (int y = 0; y + 1 < height; ++y) {
        const std::uint8_t* next = in.Fetch(y + 1);
        if (!next)
            return false;
        std::copy(next, next + width, below.begin());
        thresholds.FillRow(y, width, rowThresholds.data());
        DiffuseRow(current.data(), below.data(), rowThresholds.data(), width, scale, out.Buffer(y));
        if (!out.Commit(y))
            return false;
        lastThreshold = rowThresholds[w - 1];
        current.swap(below);
    }
    ThresholdWorkingRow(current.data(), width, lastThreshold, out.Buffer(height - 1));
    return out.Commit(height - 1);
}

bool Screen(const BitmapRecord& input, BitmapRecord& output, float posFactor, float negFactor,
            float gain, const std::string& patternPath) {
    if (input.BitsPerPixel() != 8 || !input.HasPixels())
        return false;
    if (!BitmapRecord::CopyLayout(output, input))
        return false;
    const ScreenThresholds thresholds = LoadScreenThresholds(gain, patternPath);
    RecordRowSource source(input);
    RecordRowSink sink(output);
    return ScreenRows(source, sink, input.Width(), input.Height(),
                      DiffusionFactors{posFactor, negFactor}, thresholds);
}

}  // namespace halvorn
