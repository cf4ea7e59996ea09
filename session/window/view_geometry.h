#pragma once

#include <optional>
#include <string>

namespace halvorn {

/// A rectangle in canvas pixels: left and top inclusive, right and bottom exclusive.
struct ViewRect {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    bool HasArea() const { return Width() > 0.0 && Height() > 0.0; }
    /// Edges included, as the bars and the views are hit.
    bool Contains(double x, double y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

struct ViewPoint {
    double x = 0.0;
    double y = 0.0;
};

enum class ViewSide { Left = 0, Right = 1 };

/// Zoom and position of one view.
struct ViewZoom {
    double zoom = 1.0;          ///< screen pixels per image pixel
    double relativeZoom = 1.0;  ///< zoom divided by the view's fit zoom
    double offsetX = 0.0;       ///< image's top-left corner relative to the view's top-left
    double offsetY = 0.0;
};

/// The arithmetic of a session's canvas: the button bar across the top, one or two image views
/// below it (side by side with a splitter when split), their zooms and positions, and the mouse
/// gestures on them. No widgets: the canvas widget feeds it sizes and pointer positions and
/// paints what it says.
///
/// Mapping: a view shows image point (u, v) at canvas point
///   (view.left + offsetX + zoom × u, view.top + offsetY + zoom × v),
/// so zooming from z0 to z about canvas point p keeps the image point under p when
///   offset' = (p − view origin) − z × (p − view origin − offset) / z0.
class ViewGeometry {
  public:
    static constexpr double kBarHeight = 32.0;
    static constexpr double kSplitterHalfWidth = 3.0;
    static constexpr double kSplitPosition = 0.5;
    static constexpr double kMinZoom = 0.01;
    static constexpr double kMaxZoom = 50.0;
    static constexpr double kClickZoom = 1.5;
    static constexpr double kWheelIn = 1.15;
    static constexpr double kWheelOut = 0.86956525;
    /// The report page in its own units.
    static constexpr double kPageWidth = 816.0;
    static constexpr double kPageHeight = 1056.0;

    /// The working image's size; 0 × 0 without an image.
    void SetImageSize(int width, int height);
    int ImageWidth() const { return imageWidth_; }
    int ImageHeight() const { return imageHeight_; }
    bool HasImage() const { return imageWidth_ > 0 && imageHeight_ > 0; }

    void SetSplit(bool split) { split_ = split; }
    bool Split() const { return split_; }
    void SetSync(bool sync) { sync_ = sync; }
    bool Sync() const { return sync_; }
    void SetDisplayInfo(bool on) { displayInfo_ = on; }
    bool DisplayInfo() const { return displayInfo_; }

    /// Places the views for a canvas of `width` × `height` (bar included) and keeps the image
    /// point at each view's centre there; a view that just appeared (the window was split)
    /// takes the left view's zoom and centre.
    void Layout(double width, double height);
    double CanvasWidth() const { return width_; }
    double CanvasHeight() const { return height_; }

    const ViewRect& Rect(ViewSide side) const { return side == ViewSide::Left ? left_ : right_; }
    const ViewRect& SplitterRect() const { return splitter_; }
    const ViewZoom& Zoom(ViewSide side) const {
        return side == ViewSide::Left ? leftZoom_ : rightZoom_;
    }
    void SetZoom(ViewSide side, const ViewZoom& zoom) { MutableZoom(side) = zoom; }

    /// The rectangle a view's zoom refers to: the whole area below the bar in Display Info
    /// mode, else the view's rectangle.
    ViewRect ReferenceRect(ViewSide side) const;
    /// min(height / image height, width / image width) of the view; 0 without an image.
    double FitZoom(ViewSide side) const;

    /// Canvas point of image point (u, v) in a view, and back.
    ViewPoint ImageToCanvas(ViewSide side, double u, double v) const;
    ViewPoint CanvasToImage(ViewSide side, double x, double y) const;

    /// The image point at the centre of a view's rectangle.
    ViewPoint CentrePoint(ViewSide side) const;
    /// Gives `side` `relativeZoom` times its own fit zoom and shows image point `point` at the
    /// centre of its rectangle; nothing without an image, a view of no area or a
    /// non-positive zoom.
    void ShowAt(ViewSide side, double relativeZoom, const ViewPoint& point);

    /// Zooms `side` to `zoom` (clamped to [kMinZoom, kMaxZoom]) keeping the image point under
    /// canvas point (x, y); then syncs the other view.
    void ZoomAt(ViewSide side, double zoom, double x, double y);
    /// With sync on and the window split: the other view takes this view's zoom and shows the
    /// image point at this view's centre at its own centre. Otherwise nothing.
    void SyncFrom(ViewSide side);
    /// Display Info: the page at 95 % of the area, centred. Otherwise, with an image, the left
    /// view (and the right one, by sync or by its own fit when split) fits and centres it.
    /// An area or view without size keeps its zoom.
    void ZoomToFit();

    /// The view a pointer at (x, y) acts on: none in the bar; the left view in Display Info
    /// mode or inside it; the right view when split and inside it.
    std::optional<ViewSide> TargetAt(double x, double y) const;

    // Mouse gestures. A gesture keeps its view until it ends.
    /// Right button down: starts a pan when a view is under the point.
    bool BeginPan(double x, double y);
    bool Panning() const { return panning_; }
    void PanTo(double x, double y);
    /// Right button up: ends the pan; a click without movement zooms out by kClickZoom.
    void EndPan(double x, double y);
    /// Left button down below the bar: starts a rectangle zoom when a view is under the point.
    bool BeginRectangle(double x, double y);
    bool DraggingRectangle() const { return rectangle_; }
    void DragTo(double x, double y);
    /// The rectangle being dragged (normalised).
    ViewRect DraggedRectangle() const;
    /// Left button up: a click zooms in by kClickZoom about the point; a rectangle wider and
    /// taller than 10 pixels zooms so that it fills the reference rectangle and is centred.
    void EndRectangle(double x, double y);
    /// Wheel: zooms in (positive delta) or out about the pointer.
    void Wheel(double x, double y, bool forward);

    /// A view's zoom as its edit shows it: "%d%%" of the rounded percentage.
    std::string ZoomText(ViewSide side) const;
    /// The number an edit's text asks for, in per cent: of its first 32 characters, the first
    /// "%" removed, then the leading real number (ScanLeadingReal); none when there is none.
    static std::optional<double> ParseZoomPercent(const std::string& text);
    /// Applies an edit's text to its view (zoom about the view's centre). False when the text
    /// holds no number: the caller then restores both edits.
    bool ApplyZoomText(ViewSide side, const std::string& text);
    /// Zooms `side` to `zoom` (clamped) about the centre of its reference rectangle.
    void ZoomAboutCentre(ViewSide side, double zoom);

    /// The view the keyboard's zoom acts on: the one the last click, drag or wheel went to
    /// (the left view until then, when not split and in Display Info mode).
    ViewSide ActiveView() const;
    /// "Zoom In" (`in`) and "Zoom Out": the active view zooms by kClickZoom, or back by it,
    /// about its centre.
    void ZoomStep(bool in);

  private:
    ViewZoom& MutableZoom(ViewSide side) { return side == ViewSide::Left ? leftZoom_ : rightZoom_; }
    static ViewSide Other(ViewSide side) {
        return side == ViewSide::Left ? ViewSide::Right : ViewSide::Left;
    }
    void FitView(ViewSide side);

    int imageWidth_ = 0;
    int imageHeight_ = 0;
    bool split_ = false;
    bool sync_ = true;
    bool displayInfo_ = false;
    double width_ = 0.0;
    double height_ = 0.0;
    ViewRect left_;
    ViewRect right_;
    ViewRect splitter_;
    ViewZoom leftZoom_;
    ViewZoom rightZoom_;

    bool panning_ = false;
    bool rectangle_ = false;
    ViewSide target_ = ViewSide::Left;
    ViewSide active_ = ViewSide::Left;
    ViewPoint down_;
    ViewPoint current_;
    ViewZoom savedZoom_;
};

}  // namespace halvorn
