#include "session/report/report_pdf.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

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

bool ExportReportPdf(const Session& session, const QString& path, QString* error) {
    const ReportPage page = CollectReportPage(session, kReportPrintScale);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error != nullptr)
            *error = file.errorString();
        return false;
    }
    if (!WriteReportPdf(page, file)) {
        file.cancelWriting();
        if (error != nullptr)
            *error = QStringLiteral("the PDF page could not be drawn");
        return false;
    }
    if (!file.commit()) {
        if (error != nullptr)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace halvorn
