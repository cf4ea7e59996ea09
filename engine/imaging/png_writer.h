#pragma once

#include <QFileDevice>
#include <QImage>

namespace halvorn {

/// Writes an 8-bit gray (Format_Grayscale8), 32-bit (Format_ARGB32, straight alpha) or 1-bit
/// (Format_Mono with two colours) image as a PNG of colour type 0 or 6 with 8 bits per sample,
/// or of colour type 3 with 1 bit per pixel and the image's two colours as its palette, with its
/// resolution (pHYs, from the image's dots per metre), to `device`. Rows use the "Up" filter and
/// zlib level 3 in strips deflated on several threads: several times faster than Qt's encoder
/// (adaptive filters, level 6), for files of about the same size. The same image always gives the
/// same bytes, whatever the number of threads. False when a write was not taken in full or the
/// image is of another format; throws std::bad_alloc when memory runs out.
bool WritePng(QFileDevice& device, const QImage& image);

/// The formats WritePng takes.
bool PngWriterTakes(const QImage& image);

}  // namespace halvorn
