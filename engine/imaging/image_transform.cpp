#include "engine/imaging/imaging.h"
#include "engine/imaging/qt_imaging.h"

namespace halvorn {

/*
 * Qt's smooth scaler is the resampler: when a dimension shrinks, every target pixel is the
 * area-weighted mean of the source pixels it covers (a box filter over the footprint); when
 * it grows, target pixels interpolate linearly between the nearest source pixels. Qt runs
 * that scaler only on 32-bit RGB and premultiplied ARGB; other formats (gray, 24-bit,
 * straight ARGB) would be resampled bilinearly by its painter instead, which point-samples
 * when reducing. So every source is converted to one of the two first; premultiplied
 * alpha also keeps transparent pixels from bleeding their colour.
 */
QImage ScaleImage(const QImage& source, int width, int height) {
    if (source.isNull() || width <= 0 || height <= 0 || PixelBufferTooLarge(width, height)) {
        return {};
    }
    if (width == source.width() && height == source.height())
        return source;
    const QImage::Format working =
        source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage prepared = source.convertToFormat(working);
    if (prepared.isNull())
        return {};
    return prepared.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage FlipImage(const QImage& source, bool horizontal, bool vertical) {
    if (source.isNull() || (!horizontal && !vertical))
        return source;
    return source.mirrored(horizontal, vertical);
}

ImagingResult ScalePixels(const PixelView& source, int width, int height, PixelBuffer& out) {
    const QImage image = WrapPixels(source);
    if (image.isNull() || width <= 0 || height <= 0) {
        return ImagingResult::Failure(ImagingError::InvalidArgument,
                                      "invalid pixel view or target size");
    }
    if (PixelBufferTooLarge(width, height)) {
        return ImagingResult::Failure(ImagingError::TooLarge, "the target size is too large");
    }
    const QImage scaled = ScaleImage(image, width, height);
    if (scaled.isNull()) {
        return ImagingResult::Failure(ImagingError::OutOfMemory, "scaling ran out of memory");
    }
    return CopyToBuffer(scaled, source.layout, out);
}

ImagingResult FlipPixels(const PixelView& source, bool horizontal, bool vertical,
                         PixelBuffer& out) {
    const QImage image = WrapPixels(source);
    if (image.isNull()) {
        return ImagingResult::Failure(ImagingError::InvalidArgument, "invalid pixel view");
    }
    const QImage flipped = FlipImage(image, horizontal, vertical);
    if (flipped.isNull()) {
        return ImagingResult::Failure(ImagingError::OutOfMemory, "flipping ran out of memory");
    }
    return CopyToBuffer(flipped, source.layout, out);
}

}  // namespace halvorn
