#pragma once

#include <QImage>
#include <QRectF>
#include <vector>

#include "engine/imaging/imaging_types.h"
#include "session/core/shared_image.h"

class QPainter;

namespace halvorn {

/// An image in the form the views paint it, over a session's shown image (ShownImage): the
/// levels are QImages over the shown image's own bytes, made once with the image and never
/// converted while painting. The image itself is drawn in its own format (Grayscale8, RGB32 or
/// BGR888); above 100 % the views draw it with nearest neighbour; at 100 % and below they draw
/// the level just larger than the view needs and filter smoothly from there, so a 1-bit
/// engraving far below 100 % shows its tone rather than moiré.
class DisplayImage {
  public:
    DisplayImage() = default;
    /// Over a shown image, which it keeps alive. A null image for null.
    explicit DisplayImage(SharedShownImage image);
    /// A copy of `view` (any layout; alpha dropped) with every level. A null image when the
    /// view is invalid.
    explicit DisplayImage(const PixelView& view);

    bool IsNull() const { return levels_.empty(); }
    int Width() const { return IsNull() ? 0 : levels_.front().width(); }
    int Height() const { return IsNull() ? 0 : levels_.front().height(); }
    /// The shown image it draws; null for a null image.
    const SharedShownImage& Source() const { return source_; }
    /// Level 0 is the image; level i > 0 is 2^-LevelShift(i) of it.
    int LevelCount() const { return static_cast<int>(levels_.size()); }
    const QImage& Level(int level) const { return levels_[static_cast<std::size_t>(level)]; }
    int LevelShift(int level) const { return shifts_[static_cast<std::size_t>(level)]; }

    /// The level drawn at `zoom`: 0 above 100 %, else the smallest level at least as large as
    /// the image drawn at that zoom.
    int LevelFor(double zoom) const;

    /// Paints the image with its top-left corner at `origin` (canvas pixels), `zoom` screen
    /// pixels per image pixel, clipped to `clip`. Only the visible part of the level is read.
    void Draw(QPainter& painter, const QRectF& clip, QPointF origin, double zoom) const;

  private:
    SharedShownImage source_;
    std::vector<QImage> levels_;
    std::vector<int> shifts_;
};

}  // namespace halvorn
