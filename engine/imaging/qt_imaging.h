#pragma once

// The imaging operations on QImage, for widget code. The plain-type functions of
// engine/imaging/imaging.h are built on these and follow the same rules.

#include <QImage>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>

#include "engine/imaging/imaging_types.h"

namespace halvorn {

/// The QImage format whose memory matches a layout on this (little-endian) host:
/// Bgra32 Format_ARGB32, Bgra32Premultiplied Format_ARGB32_Premultiplied, Bgr24
/// Format_BGR888, Gray8 Format_Grayscale8, Mono1 Format_Mono (with BlackWhiteTable()).
QImage::Format QtFormatFor(PixelLayout layout);
/// The colour table of 1-bit images: entry 0 black, entry 1 white, both opaque.
QList<QRgb> BlackWhiteTable();

/// Decodes frame 0 of a file with the stored orientation applied; `image` keeps the format
/// Qt's decoder chose (convert with ConvertImage). `info` as ImageInfo describes it.
ImagingResult ReadImageFrame(const QString& path, QImage& image, ImageInfo& info);
/// As above, for file contents in memory.
ImagingResult ReadImageFrame(std::span<const std::uint8_t> bytes, QImage& image, ImageInfo& info);

/// `source` converted to a layout by the rules of DecodeImageFile, in QtFormatFor(layout),
/// resolution kept. Null when the source is null or memory runs out.
QImage ConvertImage(const QImage& source, PixelLayout layout);
/// `source` converted to a layout into a tightly packed buffer, a band of rows at a time so
/// that no second full-size QImage is made.
ImagingResult CopyToBuffer(const QImage& source, PixelLayout layout, PixelBuffer& out);
/// Format_RGB32 with the straight colour of every pixel and alpha set to 255: the alpha of
/// the source is ignored.
QImage DropAlpha(const QImage& source);

/// A QImage over caller memory without copying; the caller keeps the memory alive and
/// unchanged while the image (or an implicit copy of it) exists. Writing to the image
/// detaches (copies). Null when !view.Valid().
QImage WrapPixels(const PixelView& view);
/// As WrapPixels, but drawing into the image writes the caller's buffer.
QImage WrapPixelsWritable(std::uint8_t* data, int width, int height, std::ptrdiff_t stride,
                          PixelLayout layout);

/// Resampled to width × height as ScalePixels describes, as Format_ARGB32_Premultiplied
/// when the source has alpha and Format_RGB32 otherwise (convert with ConvertImage). An
/// unchanged size returns the source itself. Null for a null source, a non-positive size or
/// a size the rule refuses.
QImage ScaleImage(const QImage& source, int width, int height);
/// Mirrored left-right and/or top-bottom (both: turned by 180°); same format.
QImage FlipImage(const QImage& source, bool horizontal, bool vertical);

/// Writes one image file as SaveImageFile describes. The source may be any QImage format;
/// `options.engraved` with a 1-bit source keeps black and white by the source's palette.
ImagingResult WriteImageFile(const QString& path, const QImage& source, const SaveOptions& options,
                             const std::stop_token& stop = {});

}  // namespace halvorn
