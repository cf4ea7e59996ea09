#pragma once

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

/// The raster of `page` (RenderReportRaster) stretched over the whole printable area of
/// `printer`, which is set up; on paper that is not in Letter proportions the page is
/// stretched, not letter-boxed. One page, document name "Halvorn Report". False when the
/// raster cannot be made or the printer refuses to start.
bool PrintReportTo(QPrinter& printer, const ReportPage& page);

/// "Export Report as PDF...": a save dialog owned by `parent`, proposing the photograph's
/// folder and base name + " (REPORT).pdf", then ExportReportPdf. A failure is shown in a
/// message box and leaves any existing file unchanged. Returns whether a file was written.
bool ExportReportPdfWithDialog(QWidget* parent, const Session& session);

}  // namespace halvorn
