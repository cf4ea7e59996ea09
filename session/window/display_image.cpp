#include "session/window/display_image.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "engine/imaging/qt_imaging.h"

namespace halvorn {

namespace {

/// The plane's bytes as a QImage, without copying. Flattened colour (Bgra32 with alpha 255)
/// is RGB32 in memory.
QImage Wrap(const ImagePlane& plane) {
    const PixelView view = plane.View();
    if (!view.Valid())
        return {};
    const QImage::Format format =
        view.layout == PixelLayout::Bgra32 ? QImage::Format_RGB32 : QtFormatFor(view.layout);
    return QImage(view.data, view.width, view.height, static_cast<qsizetype>(view.stride), format);
}

}  // namespace

DisplayImage::DisplayImage(SharedShownImage image) : source_(std::move(image)) {
    if (!source_)
        return;
    QImage full = Wrap(source_->full);
    if (full.isNull()) {
        source_.reset();
        return;
    }
    levels_.push_back(std::move(full));
    shifts_.push_back(0);
    for (const ShownImage::Level& level : source_->levels) {
        levels_.push_back(Wrap(level.plane));
        shifts_.push_back(level.shift);
    }
}

DisplayImage::DisplayImage(const PixelView& view)
    : DisplayImage(MakeShownImage(CopyForShowing(view), ShownLevels::FromHalf)) {}

int DisplayImage::LevelFor(double zoom) const {
    if (IsNull() || zoom >= 1.0)
        return 0;
    // Level shift k is 2^-k of the image; take the largest k with 2^-k >= zoom.
    const int wanted = static_cast<int>(std::floor(std::log2(1.0 / zoom) + 1e-9));
    int chosen = 0;
    for (int i = 1; i < LevelCount(); ++i) {
        if (LevelShift(i) <= wanted)
            chosen = i;
    }
    return chosen;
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
