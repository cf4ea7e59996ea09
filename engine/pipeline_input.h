#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/bitmap_record.h"
#include "engine/pipeline_settings.h"

namespace halvorn {

/// Whole dots per inch of the resolution source: its horizontal resolution truncated, or 96
/// when it cannot be read.
float SourceResolution(const ResolutionSource& source);

/// The adjusted gray (width × height bytes, top row first, unpadded) as an 8-bit record with
/// the gray ramp palette, rows flipped to bottom-up (top row i is stored row height − 1 − i),
/// padding bytes zero, at SourceResolution on both axes. Nothing when the buffer is empty or
/// shorter than the source's size, or the size is not positive.
std::optional<BitmapRecord> MakeGrayRecord(const ResolutionSource& source,
                                           std::span<const std::uint8_t> gray);

}  // namespace halvorn
