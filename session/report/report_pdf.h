#pragma once

#include <QIODevice>
#include <QString>

#include "engine/imaging/imaging_types.h"
#include "session/report/report_painter.h"

namespace halvorn {

class Session;

/// Writes `page` as a one-page vector PDF (Letter, no margins, texts as text, images at the
/// page's 300 DPI) to `device`, which is open for writing. False when drawing could not start.
bool WriteReportPdf(const ReportPage& page, QIODevice& device);

/// The report page of `session` written to `path` as WriteReportPdf does. The file is written
/// beside its place and renamed over it at the end, so a failure leaves any old file as it was
/// and never a truncated one; only a regular file is replaced (NotRegularFile otherwise). A
/// failure carries the system's reason where there is one; the caller shows its own text.
/// Needs a QGuiApplication.
ImagingResult ExportReportPdf(const Session& session, const QString& path);

}  // namespace halvorn
