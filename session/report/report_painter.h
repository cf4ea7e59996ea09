#pragma once

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QString>

#include <array>
#include <vector>

#include "session/report/report_layout.h"

class QPainter;

namespace halvorn {

class Session;

/// Resolution of the printed page: 300 dots per inch, 2550 x 3300 dots for the Letter page.
inline constexpr double kReportPrintDpi = 300.0;
inline constexpr int kReportRasterWidth = 2550;
inline constexpr int kReportRasterHeight = 3300;
/// Pixels per page unit of the printed page (300 / 96).
inline constexpr double kReportPrintScale = kReportPrintDpi / 96.0;
/// Image pixels per page unit kept for the screen: sharp up to a zoom of 400 %.
inline constexpr double kReportScreenScale = 4.0;

/// The page's values with the views' images, ready to draw. The images are own copies (never
/// views of the session's buffers), so a page outlives changes to the session.
struct ReportPage {
    ReportValues values;
    /// By view slot (0 left, 1 right); null where the view's image does not exist.
    std::array<QImage, 2> images;
};

/// "long date (time)" for `moment` in `locale`: the long date and the short time without
/// seconds.
QString ReportDateTimeText(const QDateTime& moment, const QLocale& locale = QLocale());

/// The page of `session` as of `moment`. Each image is reduced (area averaging) to at most
/// `pixelsPerUnit` pixels per page unit of its place on the page, never enlarged; gray
/// images stay 8-bit gray.
ReportPage CollectReportPage(const Session& session, double pixelsPerUnit,
                             const QDateTime& moment = QDateTime::currentDateTime());

/// The font of a text role: Liberation Sans (Arial's metrics), else the system sans-serif, at
/// its size in page units, unhinted so that lines break the same at every zoom and on paper.
QFont ReportFont(ReportTextRole role);

/// Draws `items` in page units through the painter's current transform, with `images` by
/// slot (a missing image is skipped). Leaves the painter's state as it found it.
void PaintReportItems(QPainter& painter, const std::vector<ReportItem>& items,
                      const std::array<QImage, 2>& images);
/// Lays out `page` for `mode` and draws it.
void PaintReportPage(QPainter& painter, const ReportPage& page, ReportMode mode);

/// The printed page: a 2550 x 3300 raster at 300 DPI, white, with the page drawn in print
/// mode. Null when the raster cannot be allocated.
QImage RenderReportRaster(const ReportPage& page);

}  // namespace halvorn
