#include "session/report/report_pdf.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "engine/imaging/replacing_file.h"
#include "session/core/session.h"
#include "session/core/session_text.h"

namespace halvorn {

namespace {
/// "Halvorn Report": the page's title, also the document's.
constexpr int kReportTitleText = 40585;
}  // namespace

bool WriteReportPdf(const ReportPage& page, QIODevice& device) {
    QPdfWriter writer(&device);
    writer.setResolution(static_cast<int>(kReportPrintDpi));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer.setTitle(QString::fromStdString(SessionText(kReportTitleText)));
    writer.setCreator(QStringLiteral("Halvorn"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // The page's 816 units span the whole sheet, whatever resolution the writer works in.
    const double scale = writer.width() / kReportPageWidth;
    painter.scale(scale, scale);
    PaintReportPage(painter, page, ReportMode::Print);
    return painter.end();
}

ImagingResult ExportReportPdf(const Session& session, const QString& path) {
    // Refused before the page is drawn: only a regular file is ever replaced.
    if (ImagingResult target = CheckReplaceableTarget(path); !target)
        return target;
    const ReportPage page = CollectReportPage(session, kReportPrintScale);
    QSaveFile file;
    if (ImagingResult opened = OpenReplacingFile(file, path); !opened)
        return opened;
    if (!WriteReportPdf(page, file)) {
        file.cancelWriting();
        return ImagingResult::Failure(ImagingError::WriteFailed, "the PDF page could not be drawn");
    }
    return CommitReplacingFile(file, path, true);
}

}  // namespace halvorn
