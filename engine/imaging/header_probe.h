#pragma once

// Reads what the decoders do not report from the headers of BMP, PNG, JPEG and TIFF data:
// the stored resolution (or its absence), the stored bit depth, and whether the data ends
// before what the header promises. Plain C++; every read is bounds-checked, so any byte
// sequence is safe to probe.

#include <cstdint>
#include <span>

namespace halvorn {

enum class SniffedFormat { Unknown, Bmp, Png, Jpeg, Tiff };

struct HeaderFacts {
    SniffedFormat format = SniffedFormat::Unknown;
    std::int64_t width = 0;   ///< as stored, before any orientation; 0 when unknown
    std::int64_t height = 0;  ///< as stored, absolute value; 0 when unknown
    int bitsPerPixel = 0;     ///< all channels of one pixel together; 0 when unknown
    /// Dots per inch; 0 where the file stores none, stores zero, or stores only an aspect
    /// ratio (PNG unit 0, JFIF unit 0, TIFF unit 1).
    double dpiX = 0.0;
    double dpiY = 0.0;
    /// The data stops before the end its structure describes: an uncompressed BMP shorter
    /// than its rows, a PNG without IEND, a JPEG without its end-of-image marker, a TIFF
    /// whose strips or tiles run past the end.
    bool truncated = false;
};

/// Probes whole file contents. Unknown formats give format Unknown and nothing else.
HeaderFacts ProbeHeader(std::span<const std::uint8_t> bytes);

}  // namespace halvorn
