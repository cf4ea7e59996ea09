#include "session/window/report_print.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>

#include "engine/imaging/replacing_file.h"
#include "session/core/session.h"
#include "session/report/report_layout.h"
#include "session/report/report_pdf.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

constexpr int kErrorCaption = 40343;
constexpr int kPdfFilter = 40827;
constexpr int kPdfWriteFailed = 40828;
constexpr int kPdfDialogTitle = 40829;

/// The wait cursor for as long as it lives.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

/// Text 40828 with the path and the reason of the failure, when there is one.
void ShowWriteFailure(QWidget* parent, const QString& path, const ImagingResult& failure) {
    QString text = UiText(kPdfWriteFailed) + path;
    if (failure.error == ImagingError::NotRegularFile)
        text += UiText(texts::kReasonLabel) + UiText(texts::kNotRegularFile);
    else if (!failure.systemReason.empty())
        text += UiText(texts::kReasonLabel) + QString::fromStdString(failure.systemReason);
    QMessageBox::critical(parent, UiText(kErrorCaption), text);
}

}  // namespace

QRect FitPageInto(QSize page, QSize area) {
    if (page.isEmpty() || area.isEmpty())
        return {};
    // The scale that fits the page's width or its height, whichever is tighter; the other
    // side is then rounded from the scale and never exceeds the area.
    const double scale = std::min(static_cast<double>(area.width()) / page.width(),
                                  static_cast<double>(area.height()) / page.height());
    const int width = std::min(area.width(), static_cast<int>(std::lround(page.width() * scale)));
    const int height =
        std::min(area.height(), static_cast<int>(std::lround(page.height() * scale)));
    return {(area.width() - width) / 2, (area.height() - height) / 2, width, height};
}

bool PrintReportTo(QPrinter& printer, const ReportPage& page) {
    const QImage raster = RenderReportRaster(page);
    if (raster.isNull())
        return false;
    printer.setDocName(QString::fromLatin1(kReportDocumentName));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // With the printer's default (not full-page) mode the painter's origin is the corner of
    // the printable area and width x height is its size.
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.drawImage(FitPageInto(raster.size(), QSize(printer.width(), printer.height())), raster);
    return painter.end();
}

bool PrintReport(QWidget* parent, const Session& session) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Printing into a file replaces only a regular file, as every other writer does.
    if (!printer.outputFileName().isEmpty()) {
        if (const ImagingResult target = CheckReplaceableTarget(printer.outputFileName());
            !target) {
            ShowWriteFailure(parent, printer.outputFileName(), target);
            return false;
        }
    }
    WaitCursor wait;
    return PrintReportTo(printer, CollectReportPage(session, kReportPrintScale));
}

bool ExportReportPdfWithDialog(QWidget* parent, const Session& session) {
    const QString proposal = QString::fromStdString(
        ProposeReportPdfPath(session.ImagePath(), session.WorkingSettings()));
    QFileDialog dialog(parent, UiText(kPdfDialogTitle));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(UiText(kPdfFilter));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    const QFileInfo proposed(proposal);
    dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().constFirst();
    ImagingResult written;
    {
        WaitCursor wait;
        written = ExportReportPdf(session, path);
    }
    if (!written)
        ShowWriteFailure(parent, path, written);
    return written.Ok();
}

}  // namespace halvorn
