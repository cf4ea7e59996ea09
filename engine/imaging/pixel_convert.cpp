/*
 * Converts QImages and raw pixel views between the supported pixel layouts. The public functions
 * prepare a destination, either a new QImage or a packed buffer, and ConvertRows fills it through
 * a raw pointer and a stride, so both kinds share one set of loops. Colour layouts read their rows
 * from ForEachRowAs, which converts foreign formats in bands; gray and 1-bit output have their own
 * routes, and 1-bit output from deeper sources goes through gray first. The wrapping functions
 * make a QImage over caller memory, which is how ConvertPixels reaches the same path.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "engine/imaging/imaging.h"
#include "engine/imaging/qt_imaging.h"

namespace halvorn {

// The loops below index bytes directly, with in[0] as blue, in[2] as red and offset 3 as alpha,
// which holds only for this byte order.
static_assert(std::endian::native == std::endian::little,
              "QImage 32-bit formats are B, G, R, A in memory only on little-endian hosts");

namespace {

constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
/// Rows converted together when a source needs Qt's format conversion first.
constexpr std::size_t kBandBytes = std::size_t{8} << 20;

// The weights add up to 1000 and the 500 rounds to nearest, so gray input keeps its value: 255
// gives 255500 / 1000 = 255. Pure red gives (76245 + 500) / 1000 = 76. No input exceeds 255, so
// the cast loses nothing.
std::uint8_t Luma(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Alpha is ignored, so a transparent palette entry counts by its colour alone.
std::uint8_t LumaOf(QRgb c) {
    return Luma(static_cast<std::uint32_t>(qRed(c)), static_cast<std::uint32_t>(qGreen(c)),
                static_cast<std::uint32_t>(qBlue(c)));
}

/// Calls row(y, pixels) for every row of `source` in Qt format `format`, converting a band
/// of rows at a time when the source is in another format.
template <typename RowFn>
bool ForEachRowAs(const QImage& source, QImage::Format format, RowFn&& row) {
    const int width = source.width();
    const int height = source.height();
    // A matching format needs no copy: the callback gets pointers into the source itself.
    if (source.format() == format) {
        for (int y = 0; y < height; ++y)
            row(y, source.constScanLine(y));
        return true;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // A width of 1920 takes 7680 bytes a row and gives bands of 1092 rows. The lower limit of 1
    // keeps the loop advancing when a single row is larger than kBandBytes; the upper one caps
    // bands of narrow images at 4096 rows.
    const int band = static_cast<int>(std::clamp<std::size_t>(kBandBytes / rowBytes, 1, 4096));
    for (int y0 = 0; y0 < height; y0 += band) {
        const int rows = std::min(band, height - y0);
        // The pixels belong to this temporary, so a callback must not keep its row pointer after
        // it returns. If a later band fails, the rows of earlier bands have already been
        // delivered.
        const QImage part = source.copy(0, y0, width, rows).convertToFormat(format);
        if (part.isNull())
            return false;
        for (int y = 0; y < rows; ++y)
            row(y0 + y, part.constScanLine(y));
    }
    return true;
}

bool RowsToGray(const QImage& source, std::uint8_t* dst, std::ptrdiff_t stride) {
    const int width = source.width();
    auto out = [&](int y) { return dst + static_cast<std::ptrdiff_t>(y) * stride; };
    if (source.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < source.height(); ++y) {
            // Copies the pixels of one row at a time, without padding, because the source and
            // destination strides may differ.
            std::memcpy(out(y), source.constScanLine(y), static_cast<std::size_t>(width));
        }
        return true;
    }
    if (source.colorCount() > 0 && source.depth() <= 8) {
        // Palette sources go through their table, so gray palettes keep their values.
        const QImage indexed = source.format() == QImage::Format_Indexed8
                                   ? source
                                   : source.convertToFormat(QImage::Format_Indexed8);
        if (indexed.isNull())
            return false;
        // Zero-filled, so an index beyond the end of the colour table comes out black instead of
        // reading past the table.
        std::array<std::uint8_t, 256> lut{};
        const QList<QRgb> table = indexed.colorTable();
        for (qsizetype i = 0; i < std::min<qsizetype>(table.size(), 256); ++i) {
            lut[static_cast<std::size_t>(i)] = LumaOf(table[i]);
        }
        for (int y = 0; y < indexed.height(); ++y) {
            const uchar* in = indexed.constScanLine(y);
            std::uint8_t* o = out(y);
            for (int x = 0; x < width; ++x)
                o[x] = lut[in[x]];
        }
        return true;
    }
    // Going through straight ARGB32 undoes any premultiplication before the luma is taken, and the
    // alpha byte in[3] is then left out.
    return ForEachRowAs(source, QImage::Format_ARGB32, [&](int y, const uchar* in) {
        std::uint8_t* o = out(y);
        for (int x = 0; x < width; ++x, in += 4)
            o[x] = Luma(in[2], in[1], in[0]);
    });
}

/// Clears the bits past the last pixel of a 1-bit row.
void ClearMonoPadding(std::uint8_t* row, int width) {
    // For a width of 13, 0xFF00 >> 5 is 0x7F8, cut to 0xF8, which keeps the top five bits of byte
    // 1. A width divisible by 8 has no padding, and row[width / 8] would then lie beyond the row's
    // pixels.
    if (width % 8 != 0)
        row[width / 8] &= static_cast<std::uint8_t>(0xFF00u >> (width % 8));
}

bool RowsToMono(const QImage& source, std::uint8_t* dst, std::ptrdiff_t stride) {
    const int width = source.width();
    const std::size_t bytes = TightStride(PixelLayout::Mono1, width);
    auto out = [&](int y) { return dst + static_cast<std::ptrdiff_t>(y) * stride; };
    if (source.depth() == 1) {
        // Brings the other 1-bit format, with its reversed bit order, to most significant bit
        // first, so whole bytes can be handled below.
        const QImage mono = source.format() == QImage::Format_Mono
                                ? source
                                : source.convertToFormat(QImage::Format_Mono);
        if (mono.isNull())
            return false;
        const QList<QRgb> table = mono.colorTable();
        // The palette decides what a bit means, since a 1-bit source may store white as 0. A
        // missing entry 0 counts as black and a missing entry 1 as white, the same meaning as
        // BlackWhiteTable.
        const bool zeroWhite = !table.empty() && LumaOf(table[0]) >= 128;
        const bool oneWhite = table.size() < 2 || LumaOf(table[1]) >= 128;
        for (int y = 0; y < mono.height(); ++y) {
            const uchar* in = mono.constScanLine(y);
            std::uint8_t* o = out(y);
            for (std::size_t i = 0; i < bytes; ++i) {
                const std::uint8_t set = in[i];
                // Maps eight pixels at once. With entry 0 white and entry 1 black, 0xA0 becomes
                // 0x5F; with both white the byte is 0xFF, and with both dark it is 0.
                o[i] = static_cast<std::uint8_t>((oneWhite ? set : 0) | (zeroWhite ? ~set : 0));
            }
            // Inverting also sets the unused bits at the end of the row, so they are cleared
            // afterwards.
            ClearMonoPadding(o, width);
        }
        return true;
    }
    // Deeper sources take a full-size gray copy of one byte per pixel, then a fixed threshold
    // without dithering: 127 becomes black and 128 white.
    QImage gray(source.size(), QImage::Format_Grayscale8);
    if (gray.isNull() || !RowsToGray(source, gray.bits(), gray.bytesPerLine()))
        return false;
    for (int y = 0; y < source.height(); ++y) {
        const uchar* g = gray.constScanLine(y);
        std::uint8_t* o = out(y);
        // The loop below only sets bits for white pixels, so the row has to start out black.
        std::memset(o, 0, bytes);
        for (int x = 0; x < width; ++x) {
            if (g[x] >= 128)
                o[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
    }
    return true;
}

/// Writes `source` converted to `layout` into rows of `stride` bytes at dst.
bool ConvertRows(const QImage& source, PixelLayout layout, std::uint8_t* dst,
                 std::ptrdiff_t stride) {
    const int width = source.width();
    auto out = [&](int y) { return dst + static_cast<std::ptrdiff_t>(y) * stride; };
    switch (layout) {
        case PixelLayout::Bgra32:
        case PixelLayout::Bgra32Premultiplied:
            return ForEachRowAs(source, QtFormatFor(layout), [&](int y, const uchar* in) {
                std::memcpy(out(y), in, static_cast<std::size_t>(width) * 4);
            });
        case PixelLayout::Bgr24:
            // Alpha is dropped, not blended against a background, so a transparent pixel keeps its
            // stored colour.
            return ForEachRowAs(source, QImage::Format_ARGB32, [&](int y, const uchar* in) {
                std::uint8_t* o = out(y);
                for (int x = 0; x < width; ++x, in += 4, o += 3) {
                    o[0] = in[0];
                    o[1] = in[1];
                    o[2] = in[2];
                }
            });
        case PixelLayout::Gray8:
            return RowsToGray(source, dst, stride);
        case PixelLayout::Mono1:
            return RowsToMono(source, dst, stride);
    }
    // Reached only when the value is none of the listed layouts.
    return false;
}

}  // namespace

QImage::Format QtFormatFor(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Bgra32:
            return QImage::Format_ARGB32;
        case PixelLayout::Bgra32Premultiplied:
            return QImage::Format_ARGB32_Premultiplied;
        case PixelLayout::Bgr24:
            return QImage::Format_BGR888;
        case PixelLayout::Gray8:
            return QImage::Format_Grayscale8;
        case PixelLayout::Mono1:
            return QImage::Format_Mono;
    }
    return QImage::Format_Invalid;
}

QList<QRgb> BlackWhiteTable() {
    return {kBlack, kWhite};
}

QImage ConvertImage(const QImage& source, PixelLayout layout) {
    if (source.isNull())
        return {};
    QImage result(source.size(), QtFormatFor(layout));
    if (result.isNull())
        return {};
    // The rows written for this layout use 1 for white, so the image needs the table that reads
    // them that way.
    if (layout == PixelLayout::Mono1)
        result.setColorTable(BlackWhiteTable());
    // QImage pads its rows, so its own bytesPerLine is passed and not the tight stride.
    if (!ConvertRows(source, layout, result.bits(), result.bytesPerLine()))
        return {};
    result.setDotsPerMeterX(source.dotsPerMeterX());
    result.setDotsPerMeterY(source.dotsPerMeterY());
    return result;
}

ImagingResult CopyToBuffer(const QImage& source, PixelLayout layout, PixelBuffer& out) {
    if (source.isNull())
        return ImagingResult::Failure(ImagingError::InvalidArgument, "no image");
    // Filled locally and moved into `out` at the end, so a failure leaves the caller's buffer as
    // it was.
    PixelBuffer buffer;
    buffer.width = source.width();
    buffer.height = source.height();
    buffer.layout = layout;
    buffer.stride = TightStride(layout, buffer.width);
    try {
        buffer.pixels.resize(buffer.stride * static_cast<std::size_t>(buffer.height));
    } catch (const std::bad_alloc&) {
        return ImagingResult::Failure(ImagingError::OutOfMemory, "cannot allocate the pixels");
    } catch (const std::length_error&) {
        return ImagingResult::Failure(ImagingError::OutOfMemory, "cannot allocate the pixels");
    }
    if (!ConvertRows(source, layout, buffer.pixels.data(),
                     static_cast<std::ptrdiff_t>(buffer.stride))) {
        return ImagingResult::Failure(ImagingError::OutOfMemory, "pixel conversion failed");
    }
    out = std::move(buffer);
    return ImagingResult::Success();
}

QImage DropAlpha(const QImage& source) {
    // Conversion to straight alpha comes first; forcing alpha to 255 on premultiplied values would
    // leave translucent colours darkened.
    QImage straight = ConvertImage(source, PixelLayout::Bgra32);
    if (straight.isNull())
        return {};
    for (int y = 0; y < straight.height(); ++y) {
        uchar* p = straight.scanLine(y);
        for (int x = 0; x < straight.width(); ++x)
            p[4 * x + 3] = 0xFF;
    }
    // Relabels the pixels without converting them, which works because both formats have 32 bits.
    // It follows the loop because Format_RGB32 expects 0xFF in the alpha byte.
    straight.reinterpretAsFormat(QImage::Format_RGB32);
    return straight;
}

QImage WrapPixels(const PixelView& view) {
    if (!view.Valid())
        return {};
    // The stride is passed explicitly because QImage would otherwise assume rows padded to 32
    // bits.
    QImage image(view.data, view.width, view.height, view.stride, QtFormatFor(view.layout));
    if (view.layout == PixelLayout::Mono1)
        image.setColorTable(BlackWhiteTable());
    return image;
}

QImage WrapPixelsWritable(std::uint8_t* data, int width, int height, std::ptrdiff_t stride,
                          PixelLayout layout) {
    if (!PixelView{data, width, height, stride, layout}.Valid())
        return {};
    // Here `data` is a pointer to non-const, which selects the QImage constructor that writes in
    // place; a pointer to const would make the first write detach.
    QImage image(data, width, height, stride, QtFormatFor(layout));
    if (layout == PixelLayout::Mono1)
        image.setColorTable(BlackWhiteTable());
    return image;
}

ImagingResult ConvertPixels(const PixelView& source, PixelLayout layout, PixelBuffer& out) {
    // The wrapper lives only for this call and copies no pixels. A 1-bit view carries the black
    // and white table, so RowsToMono reads its bits with their usual meaning. `out` is replaced
    // after the last read, so the view may point into its old pixels, but it dangles afterwards.
    const QImage image = WrapPixels(source);
    if (image.isNull()) {
        return ImagingResult::Failure(ImagingError::InvalidArgument, "invalid pixel view");
    }
    return CopyToBuffer(image, layout, out);
}

}  // namespace halvorn
