#pragma once

namespace halvorn {

/// Zoom and position of the report page in the area that shows it. A page point (px, py) is
/// at view point (offsetX + zoom × px, offsetY + zoom × py); view points are relative to the
/// area's top-left corner. Plain arithmetic, no widgets.
class ReportZoom {
  public:
    static constexpr double kMinZoom = 0.01;
    static constexpr double kMaxZoom = 50.0;
    /// Wheel steps: up zooms in by 1.15, down out by its inverse.
    static constexpr double kWheelIn = 1.15;
    static constexpr double kWheelOut = 0.86956525;
    /// A click (press and release less than 3 pixels apart in both directions) zooms by 1.5.
    static constexpr double kClickStep = 1.5;
    /// A dragged rectangle zooms only when it is wider and higher than this.
    static constexpr double kMinZoomRect = 10.0;

    double Zoom() const { return zoom_; }
    double OffsetX() const { return offsetX_; }
    double OffsetY() const { return offsetY_; }

    /// The page at 95 % of the largest zoom that shows all of it in a width × height area,
    /// centred: zoom = 0.95 × min(height / 1056, width / 816). An empty area changes nothing.
    void Fit(double width, double height);

    /// Zoom `zoom` (clamped to [0.01, 50]) keeping the page point under the view point (x, y):
    /// offset' = p − zoom' × (p − offset) / zoom, per axis.
    void ZoomAt(double zoom, double x, double y);

    /// A rectangle (x1, y1)-(x2, y2) dragged in a width × height area: when wider and higher
    /// than 10, zooms so that it fills the area (the smaller of the two ratios) about its
    /// centre and moves that centre to the area's centre. Returns whether it zoomed.
    bool ZoomToRect(double x1, double y1, double x2, double y2, double width, double height);

    void SetOffset(double x, double y) {
        offsetX_ = x;
        offsetY_ = y;
    }

    /// Whether a press at (x1, y1) and a release at (x2, y2) count as a click.
    static bool IsClick(double x1, double y1, double x2, double y2);

  private:
    double zoom_ = 1.0;
    double offsetX_ = 0.0;
    double offsetY_ = 0.0;
};

}  // namespace halvorn
