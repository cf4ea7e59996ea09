#include "session/window/display_image.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "engine/imaging/qt_imaging.h"

namespace halvorn {

namespace {

/// Levels stop once the smaller side is below this.
constexpr int kSmallestSide = 32;

}  // namespace

DisplayImage::DisplayImage(const PixelView& view) {
    if (!view.Valid())
        return;
    QImage wrapped(view.data, view.width, view.height, static_cast<qsizetype>(view.stride),
                   QtFormatFor(view.layout));
    if (view.layout == PixelLayout::Mono1)
        wrapped.setColorTable(BlackWhiteTable());
    // Grey images stay one byte a pixel; everything else becomes RGB32.
    const bool gray = view.layout == PixelLayout::Gray8 || view.layout == PixelLayout::Mono1;
    QImage level = wrapped.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (level.isNull())
        return;
    levels_.push_back(std::move(level));
    while (std::min(levels_.back().width(), levels_.back().height()) >= 2 * kSmallestSide) {
        QImage next = Halve(levels_.back());
        if (next.isNull())
            break;
        levels_.push_back(std::move(next));
    }
}

QImage DisplayImage::Halve(const QImage& image) {
    const int w = image.width();
    const int h = image.height();
    const int hw = (w + 1) / 2;
    const int hh = (h + 1) / 2;
    QImage out(hw, hh, image.format());
    if (out.isNull())
        return out;
    if (image.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < hh; ++y) {
            const uchar* row0 = image.constScanLine(2 * y);
            const uchar* row1 = image.constScanLine(std::min(2 * y + 1, h - 1));
            uchar* dst = out.scanLine(y);
            for (int x = 0; x < hw; ++x) {
                const int x0 = 2 * x;
                const int x1 = std::min(x0 + 1, w - 1);
                dst[x] = static_cast<uchar>((row0[x0] + row0[x1] + row1[x0] + row1[x1] + 2) / 4);
            }
        }
        return out;
    }
    for (int y = 0; y < hh; ++y) {
        const auto* row0 = reinterpret_cast<const QRgb*>(image.constScanLine(2 * y));
        const auto* row1 =
            reinterpret_cast<const QRgb*>(image.constScanLine(std::min(2 * y + 1, h - 1)));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < hw; ++x) {
            const int x0 = 2 * x;
            const int x1 = std::min(x0 + 1, w - 1);
            const QRgb a = row0[x0], b = row0[x1], c = row1[x0], d = row1[x1];
            const unsigned r = (qRed(a) + qRed(b) + qRed(c) + qRed(d) + 2) / 4;
            const unsigned g = (qGreen(a) + qGreen(b) + qGreen(c) + qGreen(d) + 2) / 4;
            const unsigned bl = (qBlue(a) + qBlue(b) + qBlue(c) + qBlue(d) + 2) / 4;
            dst[x] = qRgb(static_cast<int>(r), static_cast<int>(g), static_cast<int>(bl));
        }
    }
    return out;
}

int DisplayImage::LevelFor(double zoom) const {
    if (IsNull() || zoom >= 1.0)
        return 0;
    // Level k is 2^-k of the image; take the largest k with 2^-k >= zoom.
    const int k = static_cast<int>(std::floor(std::log2(1.0 / zoom) + 1e-9));
    return std::clamp(k, 0, LevelCount() - 1);
}

void DisplayImage::Draw(QPainter& painter, const QRectF& clip, QPointF origin, double zoom) const {
    if (IsNull() || zoom <= 0.0)
        return;
    const QImage& level = Level(LevelFor(zoom));
    // Screen pixels per level pixel in each direction (levels round odd sides up).
    const double sx = zoom * Width() / level.width();
    const double sy = zoom * Height() / level.height();
    const QRectF drawn(origin, QSizeF(level.width() * sx, level.height() * sy));
    const QRectF visible = drawn.intersected(clip);
    if (visible.isEmpty())
        return;
    // The level pixels under the visible part, one more on each side for the smooth filter.
    const int left =
        std::max(0, static_cast<int>(std::floor((visible.left() - origin.x()) / sx)) - 1);
    const int top =
        std::max(0, static_cast<int>(std::floor((visible.top() - origin.y()) / sy)) - 1);
    const int right = std::min(
        level.width(), static_cast<int>(std::ceil((visible.right() - origin.x()) / sx)) + 1);
    const int bottom = std::min(
        level.height(), static_cast<int>(std::ceil((visible.bottom() - origin.y()) / sy)) + 1);
    if (right <= left || bottom <= top)
        return;
    const QRectF source(left, top, right - left, bottom - top);
    const QRectF target(origin.x() + left * sx, origin.y() + top * sy, source.width() * sx,
                        source.height() * sy);
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom <= 1.0);
    painter.drawImage(target, level, source);
    painter.restore();
}

}  // namespace halvorn
