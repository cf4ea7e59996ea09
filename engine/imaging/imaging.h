#pragma once

// The imaging operations for callers without Qt: decoding frame 0 of a file or of bytes,
// pixel-format conversion, smooth scaling, flipping and writing BMP, JPEG, PNG and TIFF.
// Every operation reports an ImagingResult and leaves its output untouched on failure.
// Meant for one thread: decoding sets Qt's process-wide reader allocation limit.

#include <cstdint>
#include <span>
#include <stop_token>
#include <string>

#include "engine/imaging/imaging_types.h"

namespace halvorn {

/// Size (after the stored orientation), stored bit depth and resolution of frame 0, read
/// from the header without decoding the pixels. Fails as DecodeImageFile would before it
/// allocates: unreadable file, unknown format, TooLarge, damaged or truncated data.
ImagingResult ReadImageInfo(const std::string& path, ImageInfo& info);

/// Decodes frame 0 of an image file (any format the installed Qt image plugins read; BMP,
/// JPEG, PNG and TIFF at least) into `layout`, tightly packed, rows top-down. The stored
/// orientation (EXIF or TIFF) is applied, with the resolution axes swapped by a quarter
/// turn. Conversions: Bgra32 straight with alpha 255 where the source has none;
/// Bgra32Premultiplied; Bgr24 drops alpha; Gray8 copies gray and gray-palette sources
/// unchanged and gives other colours (299 R + 587 G + 114 B + 500) ÷ 1000, alpha ignored;
/// Mono1 keeps a 1-bit source by its palette and otherwise sets white where Gray8 ≥ 128.
/// The size rule (PixelBufferTooLarge) is checked on the header before any pixel is
/// allocated; Qt's own allocation limit is lifted process-wide so that it does not refuse
/// images the rule allows.
ImagingResult DecodeImageFile(const std::string& path, PixelLayout layout, DecodedImage& out);

/// As DecodeImageFile, for file contents held in memory (e.g. a PNG or BMP resource).
ImagingResult DecodeImageBytes(std::span<const std::uint8_t> bytes, PixelLayout layout,
                               DecodedImage& out);

/// Converts caller pixels to another layout by the rules of DecodeImageFile.
ImagingResult ConvertPixels(const PixelView& source, PixelLayout layout, PixelBuffer& out);

/// Resamples to width × height: area averaging where a dimension shrinks, smooth (bilinear)
/// interpolation where it grows; alpha is averaged premultiplied. Same size copies. The
/// output has the source's layout (Mono1 is thresholded back at 128).
ImagingResult ScalePixels(const PixelView& source, int width, int height, PixelBuffer& out);

/// Mirrors left-right and/or top-bottom (both: a 180° turn) into a new buffer.
ImagingResult FlipPixels(const PixelView& source, bool horizontal, bool vertical, PixelBuffer& out);

/// Writes caller pixels as one image file, container by ContainerForPath, with the flips,
/// resolution and pixel format of `options`. Written through a temporary file in the same
/// folder that replaces the target only when complete: on failure an existing file is left
/// as it was. A stop asked for through `stop` before the file is complete ends the write the
/// same way (Stopped).
ImagingResult SaveImageFile(const std::string& path, const PixelView& source,
                            const SaveOptions& options, const std::stop_token& stop = {});

}  // namespace halvorn
