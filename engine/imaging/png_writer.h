#pragma once

#include <QFileDevice>
#include <QImage>

namespace halvorn {

/// Writes an 8-bit gray (Format_Grayscale8) or 32-bit (Format_ARGB32, straight alpha) image as
/// a PNG of colour type 0 or 6, 8 bits per sample, with its resolution (pHYs, from the image's
/// dots per metre), to `device`. Rows use the "Up" filter and zlib level 3 in strips deflated
/// on several threads: several times faster than Qt's encoder (adaptive filters, level 6), for
/// files of about the same size. The same image always gives the same bytes, whatever the
/// number of threads. False when a write was not taken in full or the image is of another
/// format.
bool WritePng(QFileDevice& device, const QImage& image);

/// The formats WritePng takes.
bool PngWriterTakes(const QImage& image);

}  // namespace halvorn
