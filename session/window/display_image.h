#pragma once

#include <QImage>
#include <QRectF>
#include <vector>

#include "engine/imaging/imaging_types.h"

class QPainter;

namespace halvorn {

/// An image in the form the views paint it: made once when the session's image is (re)made,
/// never converted while painting. Level 0 is the image, in Format_Grayscale8 for grey images
/// and Format_RGB32 for the others; each further level
/// halves the one before by averaging 2 × 2 areas, down to a few dozen pixels. Above 100 %
/// the views draw level 0 with nearest neighbour; at 100 % and below they draw the level just
/// larger than the view needs and filter smoothly from there, so a 1-bit engraving far below
/// 100 % shows its tone rather than moiré.
class DisplayImage {
  public:
    DisplayImage() = default;
    /// Copies `view` (any layout; alpha is dropped). A null image when the view is invalid or
    /// memory runs out.
    explicit DisplayImage(const PixelView& view);

    bool IsNull() const { return levels_.empty(); }
    int Width() const { return IsNull() ? 0 : levels_.front().width(); }
    int Height() const { return IsNull() ? 0 : levels_.front().height(); }
    int LevelCount() const { return static_cast<int>(levels_.size()); }
    const QImage& Level(int level) const { return levels_[static_cast<std::size_t>(level)]; }

    /// The level drawn at `zoom`: 0 above 100 %, else the smallest level at least as large as
    /// the image drawn at that zoom.
    int LevelFor(double zoom) const;

    /// Paints the image with its top-left corner at `origin` (canvas pixels), `zoom` screen
    /// pixels per image pixel, clipped to `clip`. Only the visible part of the level is read.
    void Draw(QPainter& painter, const QRectF& clip, QPointF origin, double zoom) const;

    /// One 2 × 2 area-averaging halving of an RGB32 or Grayscale8 image, rounded to nearest
    /// (odd edges average what exists).
    static QImage Halve(const QImage& image);

  private:
    std::vector<QImage> levels_;
};

}  // namespace halvorn
