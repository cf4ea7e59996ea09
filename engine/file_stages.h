#pragma once

#include <cstddef>

#include "engine/bitmap_record.h"
#include "engine/edges.h"
#include "engine/screen.h"
#include "engine/threshold.h"

namespace halvorn {

// The stages of the file-backed pipeline. Every record is bound to a complete BMP file (path
// set, headers read or written by CreateLike). Each function opens the attached streams it
// needs, moves rows one at a time through the same row kernels the in-memory stages use, and
// closes the streams before it returns, also on failure. A false result means a stream could
// not be opened, a row could not be read or written, or a file ended up shorter than its
// headers say; the output file is then not a usable image.

/// Bytes of rows the block stages read, compute and write at once, per image (default 8 MiB;
/// the edge stage holds at least 4n rows and the rows around them). Memory use is about this
/// much per file a stage touches. Tests lower it to cut small images into many blocks.
void SetFileBlockBytes(std::size_t bytes);

/// Edge enhancement from `input` (8 bpp) into `output` (8 bpp, same size).
bool EnhanceEdgesFile(BitmapRecord& input, BitmapRecord& output, const EdgeArguments& args);

/// The error-diffusion screen from `input` (8 bpp) into `output` (8 bpp, same size).
bool ScreenFile(BitmapRecord& input, BitmapRecord& output, DiffusionFactors factors,
                const ScreenThresholds& thresholds);

/// Threshold of `gray` (8 bpp) at args.level into `bits` (1 bpp, same size).
bool ThresholdFile(BitmapRecord& gray, BitmapRecord& bits, const ThresholdArguments& args);

/// Threshold of the mix of `gray` and `screened` (both 8 bpp) into `bits` (1 bpp).
bool MixThresholdFile(BitmapRecord& gray, BitmapRecord& screened, BitmapRecord& bits,
                      const ThresholdArguments& args);

/// Rewrites `screened` in place with the mix of `gray` and `screened` (both 8 bpp).
bool MixFile(BitmapRecord& gray, BitmapRecord& screened, const ThresholdArguments& args);

/// The negative of a 1-bit or 8-bit file, in place: 1 bpp flips every pixel bit inside the
/// width (padding bits stay as they are), 8 bpp stores 255 − v for the first width bytes of
/// each row. Reads the headers from the file first. Other depths: false.
bool InvertFile(BitmapRecord& image);

/// True when the file at the record's path holds at least pixel offset + stride × height bytes.
bool FileHoldsAllRows(const BitmapRecord& image);

}  // namespace halvorn
