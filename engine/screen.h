#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/bitmap_record.h"
#include "engine/noise_pattern.h"
#include "engine/row_stream.h"

namespace halvorn {

/// The threshold without noise, and of every pixel when the pattern cannot be used.
inline constexpr int kPlainThreshold = 127;

/// True when the gain modulates the thresholds: gain ≥ 0.01, compared in single precision.
bool ScreenUsesNoise(float gain);

/// Per-pixel thresholds of the screen. Without a pattern every threshold is 127. With one,
/// m = gain × 128 and o = (1 − gain) × 128 (single precision, each rounded half away from zero)
/// and the threshold of pixel x of stored row y is o + (m × G ÷ 128, single precision, rounded
/// half away from zero), G = byte x mod 256 of pattern row y mod 256 (the file's stored order),
/// kept to −1..255 (the same outputs for values 0..255).
class ScreenThresholds {
  public:
    /// Plain thresholds (127).
    ScreenThresholds() = default;
    ScreenThresholds(const NoisePattern& pattern, float gain);

    bool Modulated() const { return pattern_.has_value(); }
    /// Fills thresholds[0 .. width) for stored row y.
    void FillRow(int y, int width, std::int32_t* thresholds) const;
    /// With a pattern: the thresholds of the 256 pixels of pattern row y mod 256; pixel x of
    /// stored row y has threshold PatternThresholds(y)[x mod 256].
    const std::int16_t* PatternThresholds(int y) const {
        return rows_.data() + static_cast<std::size_t>(y % kNoisePatternSize) * kNoisePatternSize;
    }

  private:
    std::optional<NoisePattern> pattern_;
    std::array<std::int32_t, 256> table_{};  ///< threshold of each pattern byte
    std::vector<std::int16_t> rows_;         ///< the threshold of every pattern position
};

/// The thresholds a run uses: the pattern at patternPath when ScreenUsesNoise(gain) and the
/// file loads and passes its header checks, else plain. The file is not opened at all below
/// the noise gain limit.
ScreenThresholds LoadScreenThresholds(float gain, const std::string& patternPath);

/// Error factors by the sign of the error: `positive` for diff ≥ 0 (the pixel came out black,
/// or white at 255), `negative` for diff < 0.
struct DiffusionFactors {
    float positive = 1.0f;
    float negative = 1.0f;
};

/// What the screen reads of a run's settings.
struct ScreenArguments {
    DiffusionFactors factors;  ///< from the density
    float noiseGain = 0.0f;    ///< the pattern's share of the thresholds, 1 for the whole
};

/// The scaled error J of every error value −255..255: diff × factor in single precision, the
/// factor chosen by the sign of diff, rounded half to even, kept within ±2^20 (beyond ±4096
/// every neighbour saturates anyway). Built once per run.
class ErrorScale {
  public:
    explicit ErrorScale(DiffusionFactors factors);
    std::int32_t operator()(std::int32_t diff) const {
        return table_[static_cast<std::size_t>(diff + 255)];
    }

  private:
    std::array<std::int32_t, 511> table_{};
};

/// A neighbour after receiving J × k ÷ 16 of an error (k = 7, 3, 5 or 1), for a neighbour
/// 0..255 and |J| < 2^20: clamp(round-half-even(neighbour + J × k ÷ 16)) with the product in
/// double precision.
/*
 * Both terms are small integers over 16, so the double sum is exact and equals t ÷ 16 with the
 * integer t = 16 × neighbour + J × k. With q = floor(t ÷ 16) and r = t − 16q, half to even
 * rounds up when r > 8, and when r = 8 with q odd; (t + 7 + (q & 1)) >> 4 is exactly that,
 * without a branch (>> on a negative value is floor division in C++20).
 */
inline std::int32_t SpreadError(std::int32_t neighbour, std::int32_t j, std::int32_t k) noexcept {
    const std::int32_t t = 16 * neighbour + j * k;
    const std::int32_t rounded = (t + 7 + ((t >> 4) & 1)) >> 4;
    return std::clamp(rounded, 0, 255);
}

/// Screens one working row and diffuses its error into the row below.
///
/// `current` and `below` hold working values 0..255 of stored rows y and y + 1. Pixel 0 and
/// pixel width − 1 are only thresholded. Pixels 1 .. width − 2, left to right: out = 255 when
/// threshold < value, else 0; J = scale(value − out); then the right neighbour, the lower-left,
/// the pixel below and the lower-right receive J × 7/16, 3/16, 5/16 and 1/16 in that order,
/// each through SpreadError. Writes out[0 .. width).
/// A pure function of its arguments; no allocation.
void DiffuseRow(std::int32_t* current, std::int32_t* below, const std::int32_t* thresholds,
                int width, const ErrorScale& scale, std::uint8_t* out) noexcept;

/// Rows ScreenRows holds at once (default 256, plus the one they diffuse into); the wavefront
/// runs over each block. Tests lower it to cut small images into many blocks.
void SetScreenBlockRows(int rows);

/// The error-diffusion screen of a whole 8-bit image, rows in stored order (row 0 first).
/// Rows 0 .. height − 2 go through DiffuseRow; the last row is only thresholded, at the
/// threshold last used: 127 without noise (and for an image of one row), else the threshold of
/// pixel width − 1 of row height − 2. Reads each input row once, in order, writes each output
/// row (0 or 255, first `width` bytes) once, in order. Holds a block of byte rows and screens
/// it by the wavefront of Screen, so the bytes are those of one pass for any thread count.
/// False when a row fetch or commit fails.
bool ScreenRows(RowSource& in, RowSink& out, int width, int height, DiffusionFactors factors,
                const ScreenThresholds& thresholds);

/// The screen stage on a record in memory: `output` gets the input's layout (CopyLayout) and
/// only 0 and 255 in its pixels. Screens in place in the output's rows, on the engine's
/// threads by a wavefront: row y + 1 screens pixel x once row y has finished pixel x + 2, so
/// every pixel receives its four shares in the one-pass order and the bytes are those of one
/// pass for any thread count. The pattern is read only when ScreenUsesNoise(args.noiseGain).
/// False when the input is not 8 bits per pixel with pixels.
bool Screen(const BitmapRecord& input, BitmapRecord& output, const ScreenArguments& args,
            const std::string& patternPath);

}  // namespace halvorn
