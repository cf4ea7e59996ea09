#include "session/core/report_zoom.h"

#include <algorithm>
#include <cmath>

#include "session/core/report_layout.h"

namespace halvorn {

void ReportZoom::Fit(double width, double height) {
    if (!(width > 0.0) || !(height > 0.0))
        return;
    zoom_ = 0.95 * std::min(height / kReportPageHeight, width / kReportPageWidth);
    offsetX_ = (width - zoom_ * kReportPageWidth) / 2.0;
    offsetY_ = (height - zoom_ * kReportPageHeight) / 2.0;
}

void ReportZoom::ZoomAt(double zoom, double x, double y) {
    if (!std::isfinite(zoom))
        return;
    const double z = std::clamp(zoom, kMinZoom, kMaxZoom);
    offsetX_ = x - z * ((x - offsetX_) / zoom_);
    offsetY_ = y - z * ((y - offsetY_) / zoom_);
    zoom_ = z;
}

bool ReportZoom::ZoomToRect(double x1, double y1, double x2, double y2, double width,
                            double height) {
    const double w = std::abs(x2 - x1);
    const double h = std::abs(y2 - y1);
    if (!(w > kMinZoomRect) || !(h > kMinZoomRect))
        return false;
    const double cx = (x1 + x2) / 2.0;
    const double cy = (y1 + y2) / 2.0;
    ZoomAt(std::min(height / h, width / w) * zoom_, cx, cy);
    offsetX_ += width / 2.0 - cx;
    offsetY_ += height / 2.0 - cy;
    return true;
}

bool ReportZoom::IsClick(double x1, double y1, double x2, double y2) {
    return std::abs(x2 - x1) < 3.0 && std::abs(y2 - y1) < 3.0;
}

}  // namespace halvorn
