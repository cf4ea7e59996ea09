// The report page inside the session window: Display Info, "Print Info / Images" and
// "Export Report as PDF...", on the offscreen platform.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

#include "documents/localisation/text_by_number.h"
#include "session/window/session_canvas.h"
#include "session/window/session_window.h"

namespace halvorn {

namespace {

/// Runs `act` on the next modal dialog of type T; gives up after 10 s so that a dialog nobody
/// answers cannot hang the test.
template <typename T>
void OnNextModal(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    auto* started = new QElapsedTimer;
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, started, act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr && started->elapsed() < 10000)
            return;
        timer->stop();
        timer->deleteLater();
        delete started;
        if (dialog != nullptr)
            act(dialog);
        else if (QWidget* other = QApplication::activeModalWidget())
            other->close();
    });
    timer->start(20);
}

}  // namespace

class ReportWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void displayInfoShowsThePageFittedAndZoomsWithTheWheel();
    void thePageFollowsTheSession();
    void printAndExportRunFromTheCommands();

  private:
    std::unique_ptr<SessionWindow> NewWindowWithPhoto();

    QTemporaryDir dir_;
    AppSettings settings_;
    QString photo_;
};

void ReportWindowTest::initTestCase() {
    QVERIFY(dir_.isValid());
    LocalisationFolders folders;
    folders.applicationFolder = HALVORN_STAGE_DIR "/";
    folders.userDataFolder = dir_.filePath(QStringLiteral("user/")).toStdString();
    QDir().mkpath(QString::fromStdString(folders.userDataFolder));
    ProcessLocalisation().Start(folders);
    settings_.dataFolder = dir_.filePath(QStringLiteral("data/")).toStdString();
    settings_.machineName = "Test Make";
    settings_.model.name = "Test Model";
    settings_.model.power = 40;
    settings_.model.maxSpeed = 20;
    settings_.model.spotSize = 0.004f;
    settings_.model.dpi = 300;
    settings_.material.imageType = 1;  // plain white surface
    QImage photo(400, 200, QImage::Format_RGB32);
    photo.fill(Qt::red);
    photo.setDotsPerMeterX(11811);
    photo.setDotsPerMeterY(11811);
    photo_ = dir_.filePath(QStringLiteral("red.png"));
    QVERIFY(photo.save(photo_));
}

std::unique_ptr<SessionWindow> ReportWindowTest::NewWindowWithPhoto() {
    auto window = std::make_unique<SessionWindow>(settings_, HALVORN_STAGE_DIR "/", 1);
    window->resize(1200, 900);
    window->show();
    window->OpenImage(photo_);
    return window;
}

void ReportWindowTest::displayInfoShowsThePageFittedAndZoomsWithTheWheel() {
    auto w = NewWindowWithPhoto();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    SessionCanvas* canvas = w->Canvas();
    w->RunCommand(CommandId::DisplayInfo);
    QVERIFY(w->State().displayInfo);
    QCoreApplication::processEvents();

    const double bar = ViewGeometry::kBarHeight;
    const double h = canvas->height() - bar;
    const double fit = 0.95 * std::min(h / 1056, canvas->width() / 816.0);
    const ViewZoom z = canvas->Geometry().Zoom(ViewSide::Left);
    QCOMPARE(z.zoom, fit);
    QCOMPARE(z.offsetX, (canvas->width() - fit * 816) / 2);
    QCOMPARE(canvas->Page().values.imagePath, photo_.toStdString());
    QVERIFY(!canvas->Page().images[0].isNull());

    const QImage shot = canvas->grab().toImage();
    const auto at = [&](double px, double py) {
        return shot.pixelColor(static_cast<int>(z.offsetX + fit * px),
                               static_cast<int>(bar + z.offsetY + fit * py));
    };
    QCOMPARE(shot.pixelColor(3, static_cast<int>(bar) + 3), QColor(82, 86, 89));
    QCOMPARE(at(400, 1000), QColor(Qt::white));
    QCOMPARE(at(150, 300), QColor(Qt::red));  // the original, left square of the split page
    QVERIFY(at(400, 95).lightness() < 120);   // the header line
    // The shadow to the right of the page is darker than the surround.
    const QColor shadow = at(820, 500);
    QVERIFY(shadow.red() < 82 && shadow.red() > 30);

    // The wheel zooms about the pointer.
    const QPointF pointer(300, 250);
    const double pageX = (pointer.x() - z.offsetX) / z.zoom;
    QWheelEvent wheel(pointer, canvas->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
    const ViewZoom zoomed = canvas->Geometry().Zoom(ViewSide::Left);
    QVERIFY(std::abs(zoomed.zoom - fit * 1.15) < 1e-9);
    QVERIFY(std::abs(zoomed.offsetX + zoomed.zoom * pageX - pointer.x()) < 1e-6);

    // Off: the views and the lower panel come back.
    w->RunCommand(CommandId::DisplayInfo);
    QVERIFY(!canvas->Geometry().DisplayInfo());
    QVERIFY(w->VisibleLowerPanel() != nullptr);
    const QImage views = canvas->grab().toImage();
    QVERIFY(views.pixelColor(3, static_cast<int>(bar) + 3) != QColor(82, 86, 89));
}

void ReportWindowTest::thePageFollowsTheSession() {
    auto w = NewWindowWithPhoto();
    SessionCanvas* canvas = w->Canvas();
    w->RunCommand(CommandId::DisplayInfo);
    QVERIFY(canvas->Page().values.split);
    w->RunCommand(CommandId::SplitWindow);
    QVERIFY(!canvas->Page().values.split);
    w->GetSession().MutableWorkingSettings().model.power = 55;
    w->RetranslateUi();
    QCOMPARE(canvas->Page().values.modelPower, 55.0);
}

void ReportWindowTest::printAndExportRunFromTheCommands() {
    auto w = NewWindowWithPhoto();
    bool printDialog = false;
    OnNextModal<QPrintDialog>([&printDialog](QPrintDialog* dialog) {
        printDialog = true;
        dialog->reject();
    });
    w->RunCommand(CommandId::PrintInfo);
    QVERIFY(printDialog);

    QString proposed;
    OnNextModal<QFileDialog>([&proposed](QFileDialog* dialog) {
        proposed = dialog->selectedFiles().value(0);
        static_cast<QDialog*>(dialog)->accept();
    });
    w->RunCommand(CommandId::ExportReportPdf);
    QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("red (REPORT).pdf"));
    QFile pdf(dir_.filePath(QStringLiteral("red (REPORT).pdf")));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
}

}  // namespace halvorn

QTEST_MAIN(halvorn::ReportWindowTest)
#include "report_window_test.moc"
