// The report page drawn: its images, the printed raster, the printer and the PDF.
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

#include "session/core/session.h"
#include "session/report/report_painter.h"
#include "session/report/report_pdf.h"
#include "session/window/report_print.h"

namespace halvorn {

namespace {

/// Runs `action` on the first modal dialog of type T that appears, or gives up after 10 s
/// (the test then fails instead of hanging).
template <typename T, typename Action>
void OnModal(Action action) {
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, started, action] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
        } else if (started->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
        }
    });
    timer->start(20);
}

/// Output of a poppler tool, or a null string when it is not installed.
QString Poppler(const QString& tool, const QStringList& arguments) {
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return {};
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QColor Pixel(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
}

}  // namespace

class ReportPageTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void dateAndTimeWithoutSeconds_data();
    void dateAndTimeWithoutSeconds();
    void imagesAreOwnCopiesReducedToWhatThePageNeeds();
    void rasterIsTheWholePageAt300Dpi();
    void pageFitsIntoThePrintableArea_data();
    void pageFitsIntoThePrintableArea();
    void printerGetsThePageCentredWithItsProportionsOnA4();
    void printDialogCancelledPrintsNothing();
    void pdfHasOneLetterPageWithSelectableText();
    void pdfFailureLeavesNoFileAndKeepsAnOldOne();
    void pdfDialogProposesTheReportNameAndWrites();

  private:
    std::unique_ptr<Session> NewSession();

    QTemporaryDir dir_;
    AppSettings settings_;
    QString photo_;
};

void ReportPageTest::initTestCase() {
    QVERIFY(dir_.isValid());
    settings_.dataFolder = dir_.filePath(QStringLiteral("data")).toStdString() + "/";
    settings_.machineName = "Test Make";
    settings_.model.name = "Model 40";
    settings_.model.power = 40;
    settings_.model.maxSpeed = 20;
    settings_.model.spotSize = 0.004f;
    settings_.model.dpi = 300;
    settings_.material.imageType = 1;  // plain white surface, no picture file
    // A 1600 x 800 photograph: red on the left half, blue on the right, at 300 DPI.
    QImage photo(1600, 800, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < 800; ++x)
            photo.setPixelColor(x, y, Qt::red);
    }
    photo.setDotsPerMeterX(11811);
    photo.setDotsPerMeterY(11811);
    photo_ = dir_.filePath(QStringLiteral("dog.png"));
    QVERIFY(photo.save(photo_));
}

std::unique_ptr<Session> ReportPageTest::NewSession() {
    auto session = std::make_unique<Session>(settings_, HALVORN_STAGE_DIR "/");
    session->SetSurfaceSeed(1);
    const SessionResult opened = session->OpenImage(photo_.toStdString(), OpenMode::Fresh);
    if (!opened.ok)
        return nullptr;
    session->Comments() = "Focus on the surface.";
    return session;
}

void ReportPageTest::dateAndTimeWithoutSeconds_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("C") << QLocale::c() << QStringLiteral("Monday, 21 December 2026 (14:05)");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                            << QStringLiteral("Montag, 21. Dezember 2026 (14:05)");
    QTest::newRow("US") << QLocale(QLocale::English, QLocale::UnitedStates) << QString();
}

void ReportPageTest::dateAndTimeWithoutSeconds() {
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    const QDateTime moment(QDate(2026, 12, 21), QTime(14, 5, 33, 250));
    const QString text = ReportDateTimeText(moment, locale);
    if (!expected.isEmpty())
        QCOMPARE(text, expected);
    QVERIFY2(text.contains(QStringLiteral(":05")) && !text.contains(QStringLiteral(":33")),
             qPrintable(text));
}

void ReportPageTest::imagesAreOwnCopiesReducedToWhatThePageNeeds() {
    auto session = NewSession();
    QVERIFY(session);
    // 340 units at 2 pixels per unit; the screen's scale; 1 pixel per unit.
    const ReportPage two = CollectReportPage(*session, 2.0);
    QVERIFY(!two.images[0].isNull());
    QCOMPARE(two.images[0].size(), QSize(680, 340));
    const ReportPage screen = CollectReportPage(*session, kReportScreenScale);
    QCOMPARE(screen.images[0].size(), QSize(1360, 680));
    QCOMPARE(screen.images[1].format(), QImage::Format_Grayscale8);
    const ReportPage small = CollectReportPage(*session, 1.0);
    QCOMPARE(small.images[0].width(), 340);
    QCOMPARE(small.images[0].height(), 170);
    // The page outlives the session's images.
    const QImage kept = screen.images[0].copy();
    QVERIFY(session->OpenImage(photo_.toStdString(), OpenMode::Fresh).ok);
    session.reset();
    QCOMPARE(screen.images[0], kept);
}

void ReportPageTest::rasterIsTheWholePageAt300Dpi() {
    const auto session = NewSession();
    QVERIFY(session);
    session->View().splitWindow = false;
    const QImage raster = RenderReportRaster(CollectReportPage(*session, kReportPrintScale));
    QCOMPARE(raster.size(), QSize(2550, 3300));
    QCOMPARE(raster.dotsPerMeterX(), 11811);
    const double s = 300.0 / 96.0;
    // The single image fitted at (238, 225)-(578, 395): red left, blue right.
    QCOMPARE(Pixel(raster, 300 * s, 300 * s), QColor(Qt::red));
    QCOMPARE(Pixel(raster, 500 * s, 300 * s), QColor(Qt::blue));
    QCOMPARE(Pixel(raster, 300 * s, 450 * s), QColor(Qt::white));
    // Lines at 95 (2 wide), 550 and 782; no shadow in print mode.
    QVERIFY(Pixel(raster, 400 * s, 95 * s).lightness() < 60);
    QVERIFY(Pixel(raster, 400 * s, 550 * s).lightness() < 60);
    QVERIFY(Pixel(raster, 400 * s, 782 * s).lightness() < 60);
    QCOMPARE(Pixel(raster, 2545, 3295), QColor(Qt::white));
    QVERIFY(Pixel(raster, 2549, 3299).lightness() < 60);  // the page's frame
    // The red label "Grayscale Mode:" starts at (50, 605).
    bool red = false;
    for (int x = static_cast<int>(50 * s); x < 150 * s && !red; ++x) {
        for (int y = static_cast<int>(605 * s); y < 620 * s && !red; ++y) {
            const QColor c = raster.pixelColor(x, y);
            red = c.red() > 100 && c.green() < 40 && c.blue() < 40;
        }
    }
    QVERIFY(red);
}

void ReportPageTest::pageFitsIntoThePrintableArea_data() {
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QRect>("expected");
    // The 300-dpi Letter raster is 2550 x 3300.
    QTest::newRow("Letter at 300 dpi: the whole area")
        << QSize(2550, 3300) << QRect(0, 0, 2550, 3300);
    QTest::newRow("Letter at 600 dpi: twice the size")
        << QSize(5100, 6600) << QRect(0, 0, 5100, 6600);
    // A4 at 1200 dpi less 1/6 inch on each side: narrower than Letter, so the width decides
    // and the spare height is shared above and below.
    QTest::newRow("A4 printable area: width decides, centred vertically")
        << QSize(9520, 13630) << QRect(0, 655, 9520, 12320);
    QTest::newRow("landscape: height decides, centred horizontally")
        << QSize(3300, 2550) << QRect(665, 0, 1970, 2550);
    QTest::newRow("odd spare pixel goes right") << QSize(2551, 3300) << QRect(0, 0, 2550, 3300);
    QTest::newRow("tiny area keeps at least the proportions")
        << QSize(17, 22) << QRect(0, 0, 17, 22);
    QTest::newRow("empty area") << QSize(0, 3300) << QRect();
}

void ReportPageTest::pageFitsIntoThePrintableArea() {
    QFETCH(QSize, area);
    QFETCH(QRect, expected);
    const QRect fitted = FitPageInto(QSize(2550, 3300), area);
    QCOMPARE(fitted, expected);
    if (!fitted.isEmpty()) {
        QVERIFY(QRect(QPoint(0, 0), area).contains(fitted));
        QVERIFY(std::abs(fitted.width() * 3300.0 / fitted.height() - 2550.0) < 2550.0 / 200);
    }
}

void ReportPageTest::printerGetsThePageCentredWithItsProportionsOnA4() {
    const auto session = NewSession();
    QVERIFY(session);
    const QString path = dir_.filePath(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    const QRectF printable = printer.pageRect(QPrinter::Point);
    QVERIFY(PrintReportTo(printer, CollectReportPage(*session, kReportPrintScale)));
    QVERIFY(QFileInfo(path).size() > 1000);
    const QString info = Poppler(QStringLiteral("pdfinfo"), {path});
    if (info.isNull())
        QSKIP("pdfinfo is not installed");
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
    const QString images = Poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    QVERIFY2(images.contains(QRegularExpression(QStringLiteral("\\s2550\\s+3300\\s"))),
             qPrintable(images));
    // The page is one picture: no text to select.
    QVERIFY(!Poppler(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})
                 .contains(QStringLiteral("Process")));

    // The sheet as paper shows it, at 72 dpi (one pixel a point): the page's black frame must
    // have Letter's proportions and sit centred in the printable area.
    const QString prefix = dir_.filePath(QStringLiteral("printed"));
    Poppler(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
             QStringLiteral("-singlefile"), path, prefix});
    const QImage sheet(prefix + QStringLiteral(".png"));
    if (sheet.isNull())
        QSKIP("pdftoppm is not installed");
    QCOMPARE(sheet.size(), QSize(595, 842));
    QRect frame;
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            if (sheet.pixelColor(x, y).lightness() < 128)
                frame |= QRect(x, y, 1, 1);
        }
    }
    const QRect area = printable.toRect();
    const QRect expected = FitPageInto(QSize(816, 1056), area.size()).translated(area.topLeft());
    QVERIFY2(std::abs(frame.left() - expected.left()) <= 2 &&
                 std::abs(frame.right() - expected.right()) <= 2 &&
                 std::abs(frame.top() - expected.top()) <= 2 &&
                 std::abs(frame.bottom() - expected.bottom()) <= 2,
             qPrintable(QStringLiteral("frame %1,%2 %3x%4, expected %5,%6 %7x%8")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(expected.x())
                            .arg(expected.y())
                            .arg(expected.width())
                            .arg(expected.height())));
    QVERIFY(std::abs(frame.width() * 1056.0 / frame.height() - 816.0) < 816.0 / 100);
}

void ReportPageTest::printDialogCancelledPrintsNothing() {
    const auto session = NewSession();
    QVERIFY(session);
    bool seen = false;
    OnModal<QPrintDialog>([&seen](QPrintDialog* dialog) {
        seen = true;
        dialog->reject();
    });
    QVERIFY(!PrintReport(nullptr, *session));
    QVERIFY(seen);
}

void ReportPageTest::pdfHasOneLetterPageWithSelectableText() {
    const auto session = NewSession();
    QVERIFY(session);
    const QString path = dir_.filePath(QStringLiteral("report.pdf"));
    const ImagingResult written = ExportReportPdf(*session, path);
    QVERIFY2(written, written.reason.c_str());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
    // Nothing is left beside it.
    QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("report.pdf*")}, QDir::Files).size(), 1);

    const QString info = Poppler(QStringLiteral("pdfinfo"), {path});
    if (info.isNull())
        QSKIP("poppler-utils are not installed");
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("612 x 792 pts (letter)")), qPrintable(info));
    const QString text = Poppler(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    for (const char* expected : {"Process Parameters", "Halvorn Report", "Power: 40 Watts",
                                 "Focus on the surface.", "Original Image", "Grayscale Image"}) {
        QVERIFY2(text.contains(QString::fromLatin1(expected)), expected);
    }
    QVERIFY(text.contains(QStringLiteral("File Path: ") + photo_));
    // Both views' images, at the page's 300 DPI: 340 units = 1063 pixels wide.
    const QString images = Poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    QCOMPARE(images.count(QRegularExpression(QStringLiteral("\\s1063\\s+532\\s"))), 2);
    const QString fonts = Poppler(QStringLiteral("pdffonts"), {path});
    QVERIFY2(fonts.contains(QStringLiteral("LiberationSans")), qPrintable(fonts));
}

void ReportPageTest::pdfFailureLeavesNoFileAndKeepsAnOldOne() {
    const auto session = NewSession();
    QVERIFY(session);
    const QString missing = dir_.filePath(QStringLiteral("no/such/folder/report.pdf"));
    const ImagingResult failed = ExportReportPdf(*session, missing);
    QVERIFY(!failed);
    QCOMPARE(QString::fromStdString(failed.systemReason), QString::fromLocal8Bit(strerror(ENOENT)));
    QVERIFY(!QFileInfo::exists(missing));

    // A pipe is refused unopened (opening it would wait for a reader) and stays a pipe.
    const QString pipe = dir_.filePath(QStringLiteral("pipe.pdf"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QCOMPARE(ExportReportPdf(*session, pipe).error, ImagingError::NotRegularFile);
    QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());

    // An existing file is replaced whole.
    const QString path = dir_.filePath(QStringLiteral("old.pdf"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a pdf, and longer than nothing");
    }
    QVERIFY(ExportReportPdf(*session, path).Ok());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
}

void ReportPageTest::pdfDialogProposesTheReportNameAndWrites() {
    const auto session = NewSession();
    QVERIFY(session);
    QString proposed;
    OnModal<QFileDialog>([&proposed](QFileDialog* dialog) {
        if (!dialog->selectedFiles().isEmpty())
            proposed = dialog->selectedFiles().constFirst();
        static_cast<QDialog*>(dialog)->accept();
    });
    QVERIFY(ExportReportPdfWithDialog(nullptr, *session));
    QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("dog (REPORT).pdf"));
    QVERIFY(QFileInfo(dir_.filePath(QStringLiteral("dog (REPORT).pdf"))).size() > 1000);

    OnModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    QVERIFY(!ExportReportPdfWithDialog(nullptr, *session));
}

}  // namespace halvorn

QTEST_MAIN(halvorn::ReportPageTest)
#include "report_page_test.moc"
