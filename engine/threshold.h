#pragma once

#include <cstdint>

#include "engine/bitmap_record.h"

namespace halvorn {

/// What the threshold, the mix and the threshold of the mix read of a run's settings.
struct ThresholdArguments {
    int level = 0;      ///< a pixel is white above it (Threshold, MixThreshold)
    int mixWeight = 0;  ///< weight of the screened image, 0..128 (Mix, MixThreshold)
};

/// Mix weight of the screened image: integer part of (screenWeight × 0.01 × 128), in double
/// precision; the unscreened image gets 128 − w.
int MixWeight(int screenWeight);

// Row kernels. `bits` rows are 1 bit per pixel, most significant bit first, a set bit is white;
// the kernels clear BmpStride(width, 1) bytes before setting bits, so padding bits are 0.

/// Bit x is set when level < gray[x].
void ThresholdRow(const std::uint8_t* gray, int width, int level, std::uint8_t* bits) noexcept;
/// screened[x] = ((128 − w) × gray[x] + w × screened[x]) >> 7 (unsigned 32-bit arithmetic).
void MixRow(const std::uint8_t* gray, std::uint8_t* screened, int width, int w) noexcept;
/// Bit x is set when level < ((128 − w) × gray[x] + w × screened[x]) >> 7.
void MixThresholdRow(const std::uint8_t* gray, const std::uint8_t* screened, int width, int w,
                     int level, std::uint8_t* bits) noexcept;
/// Flips every pixel bit inside the width of each 1-bit row (rows BmpStride(width, 1) apart);
/// padding bits are left alone.
void InvertBits(std::uint8_t* pixels, int width, int height) noexcept;

// Record stages on 8-bit gray records (only the first width bytes of each row are read).

/// A new 1-bit record (Init width, height, 1, r, r with r the input's whole dpi) of the gray
/// image at args.level.
bool Threshold(const BitmapRecord& gray, const ThresholdArguments& args, BitmapRecord& out);
/// Rewrites `screened` in place with the mix of weight args.mixWeight; it stays 8 bits per
/// pixel.
bool Mix(const BitmapRecord& gray, BitmapRecord& screened, const ThresholdArguments& args);
/// A new 1-bit record holding the threshold at args.level of the mix of weight args.mixWeight.
bool MixThreshold(const BitmapRecord& gray, const BitmapRecord& screened,
                  const ThresholdArguments& args, BitmapRecord& out);

}  // namespace halvorn
