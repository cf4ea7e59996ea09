#include "session/window/view_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "documents/text_values.h"

namespace halvorn {

namespace {

struct Centre {
    bool valid = false;
    double u = 0.0;
    double v = 0.0;
};

/// The image point at the centre of a view, when the view has an area.
Centre CentreOf(const ViewRect& rect, const ViewZoom& zoom) {
    if (!rect.HasArea() || zoom.zoom <= 0.0)
        return {};
    return {true, (rect.Width() / 2 - zoom.offsetX) / zoom.zoom,
            (rect.Height() / 2 - zoom.offsetY) / zoom.zoom};
}

void CentreOn(const ViewRect& rect, ViewZoom& zoom, const Centre& centre) {
    zoom.offsetX = rect.Width() / 2 - zoom.zoom * centre.u;
    zoom.offsetY = rect.Height() / 2 - zoom.zoom * centre.v;
}

bool IsClick(const ViewPoint& down, double x, double y) {
    return std::abs(x - down.x) < 3.0 && std::abs(y - down.y) < 3.0;
}

}  // namespace

void ViewGeometry::SetImageSize(int width, int height) {
    imageWidth_ = std::max(0, width);
    imageHeight_ = std::max(0, height);
}

void ViewGeometry::Layout(double width, double height) {
    const Centre leftCentre = CentreOf(left_, leftZoom_);
    const Centre rightCentre = CentreOf(right_, rightZoom_);
    const bool rightHadWidth = right_.Width() > 0.0;

    width_ = std::max(0.0, width);
    height_ = std::max(0.0, height);
    const double top = kBarHeight;
    const double bottom = std::max(top, height_);
    if (split_) {
        const double xs = width_ * kSplitPosition;
        left_ = {0.0, top, xs - kSplitterHalfWidth, bottom};
        splitter_ = {xs - kSplitterHalfWidth, top, xs + kSplitterHalfWidth, bottom};
        right_ = {xs + kSplitterHalfWidth, top, width_, bottom};
    } else {
        left_ = {0.0, top, width_, bottom};
        splitter_ = {};
        right_ = {};
    }

    if (leftCentre.valid && left_.HasArea())
        CentreOn(left_, leftZoom_, leftCentre);
    if (split_ && right_.HasArea()) {
        if (rightHadWidth && rightCentre.valid) {
            CentreOn(right_, rightZoom_, rightCentre);
        } else if (!rightHadWidth) {
            // Just split: the new view shows what the left view shows.
            const Centre from = leftCentre.valid ? leftCentre : CentreOf(left_, leftZoom_);
            rightZoom_.zoom = leftZoom_.zoom;
            rightZoom_.relativeZoom = leftZoom_.relativeZoom;
            if (from.valid)
                CentreOn(right_, rightZoom_, from);
        }
    }
}

ViewRect ViewGeometry::ReferenceRect(ViewSide side) const {
    if (displayInfo_)
        return {0.0, kBarHeight, width_, std::max(kBarHeight, height_)};
    return Rect(side);
}

double ViewGeometry::FitZoom(ViewSide side) const {
    if (!HasImage())
        return 0.0;
    const ViewRect r = ReferenceRect(side);
    return std::min(r.Height() / imageHeight_, r.Width() / imageWidth_);
}

ViewPoint ViewGeometry::ImageToCanvas(ViewSide side, double u, double v) const {
    const ViewRect r = ReferenceRect(side);
    const ViewZoom& z = Zoom(side);
    return {r.left + z.offsetX + z.zoom * u, r.top + z.offsetY + z.zoom * v};
}

ViewPoint ViewGeometry::CanvasToImage(ViewSide side, double x, double y) const {
    const ViewRect r = ReferenceRect(side);
    const ViewZoom& z = Zoom(side);
    return {(x - r.left - z.offsetX) / z.zoom, (y - r.top - z.offsetY) / z.zoom};
}

ViewPoint ViewGeometry::CentrePoint(ViewSide side) const {
    const ViewRect& r = Rect(side);
    return CanvasToImage(side, r.left + r.Width() / 2, r.top + r.Height() / 2);
}

void ViewGeometry::ShowAt(ViewSide side, double relativeZoom, const ViewPoint& point) {
    const ViewRect& r = Rect(side);
    const double fit = FitZoom(side);
    if (!HasImage() || !r.HasArea() || fit <= 0.0 || !(relativeZoom > 0.0))
        return;
    const ViewRect reference = ReferenceRect(side);
    ViewZoom& z = MutableZoom(side);
    z.relativeZoom = relativeZoom;
    z.zoom = relativeZoom * fit;
    z.offsetX = r.left + r.Width() / 2 - reference.left - z.zoom * point.x;
    z.offsetY = r.top + r.Height() / 2 - reference.top - z.zoom * point.y;
}

void ViewGeometry::ZoomAt(ViewSide side, double zoom, double x, double y) {
    if (!std::isfinite(zoom))
        return;
    const ViewRect r = ReferenceRect(side);
    ViewZoom& z = MutableZoom(side);
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    const double z0 = z.zoom > 0.0 ? z.zoom : 1.0;
    z.offsetX = (x - r.left) - zoom * ((x - r.left - z.offsetX) / z0);
    z.offsetY = (y - r.top) - zoom * ((y - r.top - z.offsetY) / z0);
    z.zoom = zoom;
    const double fit = FitZoom(side);
    if (fit > 0.0)
        z.relativeZoom = zoom / fit;
    SyncFrom(side);
}

void ViewGeometry::SyncFrom(ViewSide side) {
    if (!sync_ || !split_)
        return;
    const ViewRect& from = Rect(side);
    const ViewRect& to = Rect(Other(side));
    const ViewZoom& source = Zoom(side);
    ViewZoom& target = MutableZoom(Other(side));
    target.zoom = source.zoom;
    target.relativeZoom = source.relativeZoom;
    target.offsetX = to.Width() / 2 - (from.Width() / 2 - source.offsetX);
    target.offsetY = to.Height() / 2 - (from.Height() / 2 - source.offsetY);
}

void ViewGeometry::FitView(ViewSide side) {
    const ViewRect& r = Rect(side);
    if (!r.HasArea() || !HasImage())
        return;
    ViewZoom& z = MutableZoom(side);
    z.zoom = FitZoom(side);
    z.relativeZoom = 1.0;
    z.offsetX = (r.Width() - z.zoom * imageWidth_) / 2;
    z.offsetY = (r.Height() - z.zoom * imageHeight_) / 2;
}

void ViewGeometry::ZoomToFit() {
    if (displayInfo_) {
        const double h = std::max(0.0, height_ - kBarHeight);
        // An area without size (a window shrunk to its bar) keeps the zoom it had, as the
        // image views do.
        if (!(h > 0.0) || !(width_ > 0.0))
            return;
        leftZoom_.relativeZoom = 1.0;
        leftZoom_.zoom = 0.95 * std::min(h / kPageHeight, width_ / kPageWidth);
        leftZoom_.offsetX = (width_ - leftZoom_.zoom * kPageWidth) / 2;
        leftZoom_.offsetY = (h - leftZoom_.zoom * kPageHeight) / 2;
        return;
    }
    if (!HasImage())
        return;
    FitView(ViewSide::Left);
    if (sync_)
        SyncFrom(ViewSide::Left);
    else if (split_)
        FitView(ViewSide::Right);
}

std::optional<ViewSide> ViewGeometry::TargetAt(double x, double y) const {
    if (y < kBarHeight)
        return std::nullopt;
    if (displayInfo_ || left_.Contains(x, y))
        return ViewSide::Left;
    if (split_ && right_.Contains(x, y))
        return ViewSide::Right;
    return std::nullopt;
}

bool ViewGeometry::BeginPan(double x, double y) {
    const std::optional<ViewSide> target = TargetAt(x, y);
    if (!target)
        return false;
    target_ = active_ = *target;
    down_ = {x, y};
    savedZoom_ = Zoom(target_);
    panning_ = true;
    return true;
}

void ViewGeometry::PanTo(double x, double y) {
    if (!panning_)
        return;
    ViewZoom& z = MutableZoom(target_);
    z.offsetX = savedZoom_.offsetX + (x - down_.x);
    z.offsetY = savedZoom_.offsetY + (y - down_.y);
    SyncFrom(target_);
}

void ViewGeometry::EndPan(double x, double y) {
    if (!panning_)
        return;
    panning_ = false;
    if (IsClick(down_, x, y))
        ZoomAt(target_, Zoom(target_).zoom / kClickZoom, x, y);
}

bool ViewGeometry::BeginRectangle(double x, double y) {
    const std::optional<ViewSide> target = TargetAt(x, y);
    if (!target)
        return false;
    target_ = active_ = *target;
    down_ = current_ = {x, y};
    rectangle_ = true;
    return true;
}

void ViewGeometry::DragTo(double x, double y) {
    if (rectangle_)
        current_ = {x, y};
}

ViewRect ViewGeometry::DraggedRectangle() const {
    return {std::min(down_.x, current_.x), std::min(down_.y, current_.y),
            std::max(down_.x, current_.x), std::max(down_.y, current_.y)};
}

void ViewGeometry::EndRectangle(double x, double y) {
    if (!rectangle_)
        return;
    rectangle_ = false;
    current_ = {x, y};
    if (IsClick(down_, x, y)) {
        ZoomAt(target_, Zoom(target_).zoom * kClickZoom, x, y);
        return;
    }
    const ViewRect dragged = DraggedRectangle();
    const double w = dragged.Width();
    const double h = dragged.Height();
    if (w <= 10.0 || h <= 10.0)
        return;
    const ViewRect ref = ReferenceRect(target_);
    const double cx = dragged.left + w / 2;
    const double cy = dragged.top + h / 2;
    ZoomAt(target_, std::min(ref.Height() / h, ref.Width() / w) * Zoom(target_).zoom, cx, cy);
    ViewZoom& z = MutableZoom(target_);
    z.offsetX += ref.left + ref.Width() / 2 - cx;
    z.offsetY += ref.top + ref.Height() / 2 - cy;
    SyncFrom(target_);
}

void ViewGeometry::Wheel(double x, double y, bool forward) {
    const std::optional<ViewSide> target = TargetAt(x, y);
    if (!target)
        return;
    active_ = *target;
    ZoomAt(*target, Zoom(*target).zoom * (forward ? kWheelIn : kWheelOut), x, y);
}

std::string ViewGeometry::ZoomText(ViewSide side) const {
    char text[32];
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(Zoom(side).zoom * 100 + 0.5));
    return text;
}

std::optional<double> ViewGeometry::ParseZoomPercent(const std::string& text) {
    std::string s = text.substr(0, 32);
    if (const std::size_t percent = s.find('%'); percent != std::string::npos)
        s.erase(percent, 1);
    const std::optional<ScannedReal> read = ScanLeadingReal(s);
    if (!read)
        return std::nullopt;
    return read->value;
}

bool ViewGeometry::ApplyZoomText(ViewSide side, const std::string& text) {
    const std::optional<double> percent = ParseZoomPercent(text);
    if (!percent)
        return false;
    ZoomAboutCentre(side, *percent / 100.0);
    return true;
}

void ViewGeometry::ZoomAboutCentre(ViewSide side, double zoom) {
    const ViewRect r = ReferenceRect(side);
    ZoomAt(side, zoom, r.left + r.Width() / 2, r.top + r.Height() / 2);
}

ViewSide ViewGeometry::ActiveView() const {
    return !displayInfo_ && split_ ? active_ : ViewSide::Left;
}

void ViewGeometry::ZoomStep(bool in) {
    const ViewSide side = ActiveView();
    const double zoom = Zoom(side).zoom;
    ZoomAboutCentre(side, in ? zoom * kClickZoom : zoom / kClickZoom);
}

}  // namespace halvorn
