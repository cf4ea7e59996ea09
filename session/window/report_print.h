#pragma once

#include <QRect>
#include <QString>

#include "session/report/report_painter.h"
#include "session/report/report_pdf.h"

class QPrinter;
class QWidget;

namespace halvorn {

class Session;

/// Name of the print job in the printer's queue.
inline constexpr const char* kReportDocumentName = "Halvorn Report";

/// "Print Info / Images": the print dialog owned by `parent`; after OK the page of `session`
/// is rendered into the 300-DPI raster and printed on one page. Cancelling and every failure
/// end the command without a message. Returns whether the page went to the printer.
bool PrintReport(QWidget* parent, const Session& session);

/// Where a page of `page` pixels goes in a printable area of `area` pixels: as large as fits
/// with the page's proportions kept, centred (integer division, so any spare pixel is at the
/// right or bottom). Sizes are rounded half away from zero. An empty page or area gives an
/// empty rectangle.
QRect FitPageInto(QSize page, QSize area);

/// The raster of `page` (RenderReportRaster) fitted into the printable area of `printer`,
/// which is set up (FitPageInto): on paper that is not in Letter proportions, such as A4, the
/// page keeps its proportions and is centred, with white margins along one pair of sides.
/// One page, document name "Halvorn Report". False when the raster cannot be made or the
/// printer refuses to start.
bool PrintReportTo(QPrinter& printer, const ReportPage& page);

/// "Export Report as PDF...": a save dialog owned by `parent`, proposing the photograph's
/// folder and base name + " (REPORT).pdf", then ExportReportPdf. A failure is shown in a
/// message box and leaves any existing file unchanged. Returns whether a file was written.
bool ExportReportPdfWithDialog(QWidget* parent, const Session& session);

}  // namespace halvorn
