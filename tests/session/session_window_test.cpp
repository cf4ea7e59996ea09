// The session window on the offscreen platform: what it shows after an open, the bars, the
// lower panel rules, the information panel, the resolution warning, drops and the state it
// reports.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "documents/base64.h"
#include "documents/localisation/text_by_number.h"
#include "engine/parallel.h"
#include "session/window/display_image.h"
#include "session/window/info_panel.h"
#include "session/window/parameter_panel.h"
#include "session/window/session_canvas.h"
#include "session/window/session_status_bar.h"
#include "session/window/session_window.h"
#include "session/window/ui_text.h"
#include "tests/session/plain_test_material.h"
#include "tests/session/window_test_support.h"

using namespace halvorn;
using halvorn::testing::Settled;

namespace {

/// A material that engraves and simulates on a plain white surface (no picture file).
MaterialRecord TestMaterial(bool simulate) {
    // The switch is captured by value, so the callback that edits the parameters doesn't depend on
    // this function's argument. simulationEnabled is a number, not a bool, hence the explicit 1 or
    // 0.
    return halvorn::testing::PlainTestMaterial(
        "Wood", "Test board",
        [simulate](ProcessParameters& p) { p.simulationEnabled = simulate ? 1 : 0; });
}

/// Receives the state reports as the frame does.
class StateReceiver : public QObject {
  public:
    // Only reports sent after construction are counted, so whatever the window emitted while it
    // was created and shown is not in `last` or `count`. The receiver is also the context object
    // of the connection. Tests declare it after the window, so it dies first and takes the
    // connection with it, and a window being destroyed can't call into it.
    explicit StateReceiver(SessionWindow* window) {
        connect(window, &SessionWindow::stateChanged, this, [this](const SessionState& state) {
            last = state;
            ++count;
        });
    }
    // Holds a default SessionState until the first report arrives.
    SessionState last;
    int count = 0;
};

/// Runs `act` on the next modal dialog that opens while it lives; it gives up after 5 s, so
/// that a dialog nobody answers cannot hang the test.
class DialogHandler {
  public:
    // Construct the handler before the call that opens the dialog: that call blocks in the
    // dialog's own event loop, and the timer fires from inside that loop. The connection has no
    // context object, but the timer is both its sender and a member, so it ends together with the
    // handler.
    explicit DialogHandler(std::function<void(QDialog*)> act) : act_(std::move(act)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // Stopped before the action runs, because the action may let events through, and
                // another tick would then run it a second time. A handler therefore answers one
                // dialog at most.
                timer_.stop();
                act_(dialog);
            } else if (++ticks_ > 250) {
                // Only ticks that found no modal dialog are counted; 250 of them at 20 ms each
                // make the 5 s.
                timer_.stop();
            }
        });
        timer_.start();
    }

  private:
    std::function<void(QDialog*)> act_;
    QTimer timer_;
    int ticks_ = 0;
};

// The x is the middle of the slot measured from the canvas's left edge, cut to a whole pixel. The
// y is half the height alone, so the point is the centre of a rectangle whose top is 0, as for the
// slots of the bars.
QPoint SlotCentre(const ViewRect& r) {
    return QPoint(static_cast<int>(r.left + r.Width() / 2), static_cast<int>(r.Height() / 2));
}

}  // namespace

class SessionWindowTest : public QObject {
    Q_OBJECT

  private:
    // Holds the photos, the saved sessions and the user and data folders; Qt removes the whole
    // folder when the test object is destroyed. Photos of all tests land in it side by side, so
    // each test uses its own file name.
    QTemporaryDir dir_;
    // Filled once in initTestCase and then only read. A test that needs other values changes a
    // copy or the session's own settings.
    AppSettings settings_;

    /// A photo-like PNG of w × h at `dpi`.
    QString Photo(const QString& name, int w, int h, double dpi) {
        // Red rises along x, green along y and blue follows x * y, so the picture has many
        // different tones instead of one flat colour.
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x * y) % 256));
        // The image stores whole dots per metre, so the resolution is rounded: 300 dpi becomes
        // 11811, and 250 dpi becomes 9843, which reads back as about 250.01. A test that needs an
        // exact dpi must set it in the parameters itself.
        const int dotsPerMetre = static_cast<int>(dpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        const QString path = dir_.filePath(name);
        image.save(path);
        return path;
    }

    // The caller owns the window. Its fixed size gives the tests known proportions, and it must be
    // shown because some checks ask whether child widgets are visible, which Qt answers with false
    // inside a hidden window.
    std::unique_ptr<SessionWindow> NewWindow(const AppSettings& settings) {
        auto window = std::make_unique<SessionWindow>(settings, HALVORN_STAGE_DIR "/", 1);
        window->resize(1200, 800);
        window->show();
        return window;
    }
    std::unique_ptr<SessionWindow> NewWindow() { return NewWindow(settings_); }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // HALVORN_TEST_ENGINE_THREADS=1 keeps the engine's stages on the session's worker, for
        // a ThreadSanitizer run (the stages' own thread pool is not instrumented).
        if (const char* threads = std::getenv("HALVORN_TEST_ENGINE_THREADS"))
            SetEngineThreads(std::atoi(threads));
        LocalisationFolders folders;
        folders.applicationFolder = HALVORN_STAGE_DIR "/";
        folders.userDataFolder = dir_.filePath(QStringLiteral("user/")).toStdString();
        QDir().mkpath(QString::fromStdString(folders.userDataFolder));
        ProcessLocalisation().Start(folders);
        QCOMPARE(TextByNumber(40311), std::string("\tReady"));

        settings_.dataFolder = dir_.filePath(QStringLiteral("data/")).toStdString();
        settings_.material = TestMaterial(true);
        settings_.machineName = "Test Make";
        settings_.model.name = "Test Model";
        settings_.model.power = 40;
        settings_.model.maxSpeed = 20;
        settings_.model.spotSize = 0.004f;
        settings_.model.dpi = 600;
        settings_.params.machineDpi = 600;
        settings_.units = "mm";
    }

    void anEmptySessionShowsOnlyItsFirstSlots() {
        auto w = NewWindow();
        const SessionBars& bars = w->Canvas()->Bars();
        QVERIFY(bars.left[0].enabled && bars.left[1].enabled);
        for (int i = 3; i < SessionBars::kLeftSlots; ++i)
            QVERIFY(!bars.left[static_cast<std::size_t>(i)].enabled);
        QCOMPARE(w->StatusBar()->PartText(0), QStringLiteral("\tReady"));
        QCOMPARE(w->StatusBar()->PartText(1), QStringLiteral("\tWood \u25CF Test board"));
        QCOMPARE(w->StatusBar()->PartText(2),
                 QStringLiteral("\t40 Watts \u25CF Test Make \u25CF Test Model"));
        QCOMPARE(w->CommentsButton()->text(), QStringLiteral("Comments"));
        QCOMPARE(w->CommentsButton()->toolTip(), QStringLiteral("Engravers Comments"));
        QCOMPARE(w->ZoomEdit(0)->toolTip(), QStringLiteral("Zoom"));
        // The lower panel keeps its size, centred, where the window is wide enough, and never
        // holds the window wide: in a narrow one it gives up what its layout can spare.
        QWidget* panel = w->VisibleLowerPanel();
        QCOMPARE(panel, static_cast<QWidget*>(w->InformationPanel()));
        w->resize(std::max(w->width(), panel->sizeHint().width() + 40), w->height());
        QCoreApplication::processEvents();
        QCOMPARE(panel->size(), panel->sizeHint());
        QCOMPARE(panel->x(), (w->width() - panel->width()) / 2);
        QVERIFY(w->minimumSizeHint().width() < 400);
        w->resize(400, 700);
        QCoreApplication::processEvents();
        QCOMPARE(w->width(), 400);
        QVERIFY(panel->x() >= 0);
        QVERIFY(panel->width() < panel->sizeHint().width());
        QVERIFY(panel->width() >= panel->minimumSizeHint().width());
        QCOMPARE(panel->height(), panel->sizeHint().height());
        QCOMPARE(SessionStatusBar::PartEnds(1000), (std::array<int, 3>{250, 625, 1000}));
        // The bar tips: left slots 0 to 7, right slots 0 to 4.
        QCOMPARE(UiText(SessionCanvas::SlotTipText(false, 0)),
                 QStringLiteral("Clone this Session"));
        QCOMPARE(UiText(SessionCanvas::SlotTipText(false, 1)),
                 QStringLiteral("Show/Hide Lower Panel"));
        QCOMPARE(UiText(SessionCanvas::SlotTipText(false, 6)), QStringLiteral("Simulated"));
        QCOMPARE(UiText(SessionCanvas::SlotTipText(false, 7)), QStringLiteral("Cycle Images"));
        QCOMPARE(UiText(SessionCanvas::SlotTipText(true, 0)), QStringLiteral("Original"));
        QCOMPARE(UiText(SessionCanvas::SlotTipText(true, 4)), QStringLiteral("Cycle Images"));
    }

    void openingAPhotoShowsOriginalAndGrayscaleFitted() {
        auto w = NewWindow();
        StateReceiver frame(w.get());
        QSignalSpy recent(w.get(), &SessionWindow::recentFileAdded);
        const QString path = Photo(QStringLiteral("open.png"), 300, 200, 300);
        w->OpenImage(path);
        QVERIFY(Settled(*w));
        QCOMPARE(recent.count(), 1);
        QVERIFY(frame.last.hasImage);
        QVERIFY(frame.last.splitWindow);
        QVERIFY(!w->StatusBar()->ProgressVisible());

        const SessionBars& bars = w->Canvas()->Bars();
        for (int i : {3, 4, 5, 7})
            QVERIFY2(bars.left[static_cast<std::size_t>(i)].enabled,
                     qPrintable(QString::number(i)));
        for (int i : {0, 1, 2, 4})
            QVERIFY(bars.right[static_cast<std::size_t>(i)].enabled);
        QVERIFY(bars.left[6].enabled);  // the simulation ran
        QVERIFY(bars.left[3].marked && !bars.left[4].marked);
        QVERIFY(bars.right[1].marked && !bars.right[0].marked);
        QVERIFY(!w->Canvas()->Image(ImageKind::Original).IsNull());
        QVERIFY(!w->Canvas()->Image(ImageKind::Simulated).IsNull());

        const ViewGeometry& g = w->Canvas()->Geometry();
        QVERIFY(g.Split());
        for (ViewSide side : {ViewSide::Left, ViewSide::Right}) {
            QCOMPARE(g.Zoom(side).zoom, g.FitZoom(side));
            QCOMPARE(g.Zoom(side).relativeZoom, 1.0);
        }
        QCOMPARE(w->ZoomEdit(0)->text(), QString::fromStdString(g.ZoomText(ViewSide::Left)));
        QVERIFY(w->ZoomEdit(1)->isVisible());

        // The image fields of the information panel.
        const InfoPanelFields& f = w->InformationPanel()->Fields();
        QCOMPARE(QString::fromStdString(f.path), path);
        QCOMPARE(f.imageSize, std::string("25.400 W x 16.933 H (mm)"));
        QCOMPARE(f.pixelSize, std::string("300 W x 200 H (pix)"));
    }

    void theEngravedAndSimulatedSlotsFollowThePreviews() {
        auto w = NewWindow();
        w->OpenImage(Photo(QStringLiteral("follow.png"), 64, 48, 300));
        QVERIFY(Settled(*w));
        SessionBars& bars = w->Canvas()->Bars();
        QVERIFY(bars.left[6].enabled && bars.right[3].enabled);
        w->GetSession().View().leftImage = ImageKind::Simulated;
        ParameterUpdate update = UpdateFromParameters(w->GetSession().WorkingSettings().params);
        update.simulationEnabled = false;
        w->ApplyParameterUpdate(update);
        QVERIFY(Settled(*w));
        QVERIFY(!bars.left[6].enabled && !bars.right[3].enabled);
        QCOMPARE(w->GetSession().View().leftImage, ImageKind::Engraved);  // the fallback
        QVERIFY(bars.left[5].marked && !bars.left[6].marked);
        QVERIFY(w->Canvas()->Image(ImageKind::Simulated).IsNull());
        update.simulationEnabled = true;
        w->ApplyParameterUpdate(update);
        QVERIFY(Settled(*w));
        QVERIFY(bars.left[6].enabled && bars.right[3].enabled);
    }

    void barsAndCycleSwitchTheImages() {
        auto w = NewWindow();
        w->OpenImage(Photo(QStringLiteral("switch.png"), 64, 48, 300));
        QVERIFY(Settled(*w));
        SessionCanvas* canvas = w->Canvas();
        const double rightLeft = canvas->Geometry().Rect(ViewSide::Right).left;
        const SessionViewState& view = w->GetSession().View();
        struct Step {
            bool rightBar;
            int slot;
            ImageKind left, right;
        };
        for (const Step& s : {Step{false, 5, ImageKind::Engraved, ImageKind::Grayscale},
                              Step{false, 7, ImageKind::Grayscale, ImageKind::Grayscale},
                              Step{false, 7, ImageKind::Engraved, ImageKind::Grayscale},
                              Step{true, 3, ImageKind::Engraved, ImageKind::Simulated},
                              Step{true, 4, ImageKind::Engraved, ImageKind::Grayscale},
                              Step{true, 4, ImageKind::Engraved, ImageKind::Engraved},
                              Step{false, 3, ImageKind::Original, ImageKind::Engraved}}) {
            const ViewRect r = s.rightBar ? SessionBars::RightSlotRect(s.slot, rightLeft)
                                          : SessionBars::LeftSlotRect(s.slot);
            QTest::mouseClick(canvas, Qt::LeftButton, {}, SlotCentre(r));
            QCOMPARE(view.leftImage, s.left);
            QCOMPARE(view.rightImage, s.right);
            const SessionBars& bars = canvas->Bars();
            for (int i = 0; i < 4; ++i) {
                QCOMPARE(bars.left[static_cast<std::size_t>(3 + i)].marked,
                         i == static_cast<int>(s.left));
                QCOMPARE(bars.right[static_cast<std::size_t>(i)].marked,
                         i == static_cast<int>(s.right));
            }
        }
        // A disabled slot does nothing.
        canvas->Bars().left[6].enabled = false;
        QTest::mouseClick(canvas, Qt::LeftButton, {}, SlotCentre(SessionBars::LeftSlotRect(6)));
        QCOMPARE(view.leftImage, ImageKind::Original);
        // The clone slot asks the frame.
        QSignalSpy clone(w.get(), &SessionWindow::cloneRequested);
        QTest::mouseClick(canvas, Qt::LeftButton, {}, SlotCentre(SessionBars::LeftSlotRect(0)));
        QCOMPARE(clone.count(), 1);
    }

    void displayInfoAndHideLowerPanelRestoreTheVisibility_data() {
        QTest::addColumn<bool>("panelShown");
        QTest::addColumn<bool>("interactive");
        QTest::newRow("information panel shown") << true << false;
        QTest::newRow("panel hidden") << false << false;
        QTest::newRow("interactive, shown") << true << true;
    }
    // DisplayInfo is a toggle that takes the lower panel away while it is on. The test sets up a
    // panel state, runs the command twice and expects the same state back, including a panel that
    // was hidden beforehand and must not reappear.
    void displayInfoAndHideLowerPanelRestoreTheVisibility() {
        QFETCH(bool, panelShown);
        QFETCH(bool, interactive);
        auto w = NewWindow();
        StateReceiver frame(w.get());
        if (interactive)
            w->RunCommand(CommandId::InteractiveMode);
        if (!panelShown)
            w->RunCommand(CommandId::HideLowerPanel);
        // In the first row no command has run since the receiver was connected, so this compares
        // the default value of SessionState; in the other rows it is a value the window reported.
        QCOMPARE(frame.last.lowerPanelVisible, panelShown);
        QCOMPARE(w->VisibleLowerPanel() != nullptr, panelShown);
        // Interactive mode puts another panel in the lower place, so a panel can be visible
        // without being the information panel.
        QCOMPARE(w->VisibleLowerPanel() == w->InformationPanel(), panelShown && !interactive);
        QCOMPARE(w->Canvas()->Bars().left[1].marked, panelShown);
        // Measured with the panel in its starting state, to prove at the end that the layout
        // returns to the same heights.
        const int canvasHeight = w->Canvas()->height();

        w->RunCommand(CommandId::DisplayInfo);
        QVERIFY(frame.last.displayInfo);
        QVERIFY(!frame.last.lowerPanelVisible);
        QVERIFY(w->VisibleLowerPanel() == nullptr);
        // While the information display is on, the show/hide slot is disabled, so the panel can't
        // be brought back underneath it.
        QVERIFY(!w->Canvas()->Bars().left[1].enabled);
        QVERIFY(w->Canvas()->Geometry().DisplayInfo());

        w->RunCommand(CommandId::DisplayInfo);
        QVERIFY(!frame.last.displayInfo);
        QCOMPARE(frame.last.lowerPanelVisible, panelShown);
        QCOMPARE(w->VisibleLowerPanel() != nullptr, panelShown);
        QVERIFY(w->Canvas()->Bars().left[1].enabled);
        QCOMPARE(w->Canvas()->Bars().left[1].marked, panelShown);
        QCOMPARE(w->Canvas()->height(), canvasHeight);
    }

    void stateReportsReachTheFrame() {
        auto w = NewWindow();
        StateReceiver frame(w.get());
        // Lists all three flags after each command, not just the one that was toggled, so a
        // command that disturbs a neighbouring flag fails too. The rows build on each other, from
        // split and synced with no information shown.
        struct Step {
            CommandId command;
            bool split, sync, info;
        };
        for (const Step& s : {Step{CommandId::SplitWindow, false, true, false},
                              Step{CommandId::SyncZoom, false, false, false},
                              Step{CommandId::DisplayInfo, false, false, true},
                              Step{CommandId::SplitWindow, true, false, true},
                              Step{CommandId::DisplayInfo, true, false, false},
                              Step{CommandId::SyncZoom, true, true, false}}) {
            const int before = frame.count;
            w->RunCommand(s.command);
            // Exactly one report per command: a missing one would leave the frame out of date, and
            // a second one would mean the state was sent twice.
            QCOMPARE(frame.count, before + 1);
            QCOMPARE(frame.last.splitWindow, s.split);
            QCOMPARE(frame.last.syncZoom, s.sync);
            QCOMPARE(frame.last.displayInfo, s.info);
            QCOMPARE(frame.last, w->State());
        }
        // Two sessions: activation reports each one's own state.
        auto other = NewWindow();
        StateReceiver frame2(other.get());
        other->Activated();
        QVERIFY(frame2.last.splitWindow && frame2.last.syncZoom);
        w->Activated();
        QCOMPARE(frame.last, w->State());
    }

    void zoomEditsApplyTheirText() {
        auto w = NewWindow();
        w->OpenImage(Photo(QStringLiteral("zoom.png"), 64, 48, 300));
        QVERIFY(Settled(*w));
        QLineEdit* edit = w->ZoomEdit(1);
        const ViewGeometry& g = w->Canvas()->Geometry();
        edit->setText(QStringLiteral("250"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(g.Zoom(ViewSide::Right).zoom, 2.5);
        QCOMPARE(g.Zoom(ViewSide::Left).zoom, 2.5);  // synced
        QCOMPARE(w->ZoomEdit(0)->text(), QStringLiteral("250%"));
        QCOMPARE(edit->text(), QStringLiteral("250%"));
        edit->setText(QStringLiteral("a lot"));
        w->ZoomEdit(0)->setText(QStringLiteral("typed"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), QStringLiteral("250%"));
        QCOMPARE(w->ZoomEdit(0)->text(), QStringLiteral("250%"));
        QCOMPARE(g.Zoom(ViewSide::Right).zoom, 2.5);
    }

    void informationPanelFields_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("fileSize");
        // 3000 pixels at 300 dpi are 10 inches, or 254 mm. The file size is the unpacked pixel
        // data: 3000 * 2000 * 3 bytes = 18,000,000, divided by 1,048,576 gives 17.166 MB.
        QTest::newRow("mm") << 3000 << 2000 << 300.0 << 24 << "mm"
                            << "254.000 W x 169.333 H (mm)"
                            << "17.166 MB";
        QTest::newRow("24-bit") << 1000 << 1000 << 100.0 << 24 << "inches"
                                << "10.000 W x 10.000 H (in)"
                                << "2.861 MB";
        // Bits are counted without padding the rows: 100 * 100 / 8 = 1250 bytes, divided by 1024
        // gives 1.221 KB. Rows padded to whole bytes would give 1300 bytes and 1.270 KB.
        QTest::newRow("1-bit") << 100 << 100 << 100.0 << 1 << "inches"
                               << "1.000 W x 1.000 H (in)"
                               << "1.221 KB";
        // Without a resolution no physical size can be worked out, so the field says Unknown,
        // while the file size needs only pixels and bits: 30,000 bytes are 29.297 KB.
        QTest::newRow("0 DPI") << 100 << 100 << 0.0 << 24 << "cm"
                               << "Unknown"
                               << "29.297 KB";
    }
    void informationPanelFields() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, dpi);
        QFETCH(int, bits);
        QFETCH(QString, units);
        QFETCH(QString, size);
        QFETCH(QString, fileSize);
        // The panel is used alone, without a session window, since FillImageFields gets all it
        // needs from its two arguments.
        InfoPanel panel;
        AppSettings s = settings_;
        s.units = units.toStdString();
        s.model.spotSize = 0.003f;
        s.model.maxSpeed = 80;
        panel.FillImageFields({"photo.jpg", width, height, dpi, dpi, bits}, s);
        // Looks for a line edit with exactly this text anywhere in the panel, so the test doesn't
        // depend on the names or the order of the fields.
        const auto field = [&](const QString& text) {
            for (QLineEdit* edit : panel.findChildren<QLineEdit*>()) {
                if (edit->text() == text)
                    return true;
            }
            return false;
        };
        QVERIFY2(field(size), qPrintable(size));
        QVERIFY2(field(fileSize), qPrintable(fileSize));
        QVERIFY(field(QStringLiteral("Test Make: Test Model (40)")));
        // Spot size and speed are kept in inches and converted for display: 0.003 * 2.54 =
        // 0.00762, shown as 0.008, and 80 * 2.54 = 203.2.
        if (units == QLatin1String("cm")) {
            QVERIFY(field(QStringLiteral("0.008")));
            QVERIFY(field(QStringLiteral("203.2")));
        }
    }

    void theResolutionWarningGuardsTheFinalProcess_data() {
        QTest::addColumn<float>("imageDpi");
        QTest::addColumn<float>("machineDpi");
        QTest::addColumn<bool>("warns");
        QTest::addColumn<int>("answer");  // 0 Esc, 6 YES, 7 NO
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("processed");
        QTest::newRow("250/600 YES") << 250.f << 600.f << true << 6 << false << true;
        QTest::newRow("250/600 Esc") << 250.f << 600.f << true << 0 << false << false;
        QTest::newRow("250/600 ticked NO") << 250.f << 600.f << true << 7 << true << false;
        QTest::newRow("300/600") << 300.f << 600.f << false << 0 << false << true;
        QTest::newRow("machine 0") << 250.f << 0.f << false << 0 << false << true;
    }
    void theResolutionWarningGuardsTheFinalProcess() {
        QFETCH(float, imageDpi);
        QFETCH(float, machineDpi);
        QFETCH(bool, warns);
        QFETCH(int, answer);
        QFETCH(bool, tick);
        QFETCH(bool, processed);
        auto w = NewWindow();
        w->OpenImage(Photo(QStringLiteral("dpi.png"), 40, 30, imageDpi));
        QVERIFY(Settled(*w));
        AppSettings& working = w->GetSession().MutableWorkingSettings();
        working.params.imageDpiX = imageDpi;
        working.params.machineDpi = machineDpi;
        QSignalSpy warningOff(w.get(), &SessionWindow::dpiWarningTurnedOff);

        bool shown = false;
        QString message;
        DialogHandler answer1([&](QDialog* dialog) {
            shown = true;
            if (auto* label = dialog->findChild<QLabel*>())
                message = label->text();
            if (tick)
                dialog->findChild<QCheckBox*>()->setChecked(true);
            if (answer == 0)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->findChild<QPushButton*>(answer == 6 ? "yes" : "no")->click();
        });
        w->RunCommand(CommandId::FinalProcess);
        QVERIFY(Settled(*w));
        QCoreApplication::processEvents();
        QCOMPARE(shown, warns);
        if (warns) {
            QVERIFY2(message.contains(QStringLiteral("(250 dpi)")) &&
                         message.contains(QStringLiteral("(600 dpi)")),
                     qPrintable(message));
        }
        QCOMPARE(QFile::exists(QString::fromStdString(w->GetSession().TempFilePath())), processed);
        QCOMPARE(warningOff.count(), tick ? 1 : 0);
        QCOMPARE(w->GetSession().WorkingSettings().showDpiMismatch, !tick);
        QCOMPARE(w->GetSession().CommittedSettings().showDpiMismatch, !tick);
        if (tick) {
            // No second warning: the process runs at once.
            bool again = false;
            DialogHandler answer2([&](QDialog* dialog) {
                again = true;
                dialog->reject();
            });
            w->RunCommand(CommandId::FinalProcess);
            QVERIFY(Settled(*w));
            QVERIFY(!again);
            QVERIFY(QFile::exists(QString::fromStdString(w->GetSession().TempFilePath())));
        }
    }

    void longOperationsShowProgressAndTheWaitCursor() {
        auto w = NewWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->OpenImage(Photo(QStringLiteral("progress.png"), 64, 48, 300));
        QVERIFY(Settled(*w));
        auto* bar = w->StatusBar()->findChild<QProgressBar*>();
        QVERIFY(bar);
        // The work runs on another thread: the window goes on, showing the progress, which
        // starts at 10 and only rises, under the busy cursor.
        QList<int> values;
        bool busy = true;
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
            values << value;
            busy = busy && w->cursor().shape() == Qt::BusyCursor;
        });
        w->RunCommand(CommandId::FinalProcess);
        QVERIFY(w->StatusBar()->ProgressVisible());
        QVERIFY(Settled(*w));
        QVERIFY2(values.size() >= 2, qPrintable(QString::number(values.size())));
        QCOMPARE(values.front(), 10);
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QVERIFY(values.back() >= 50);
        QVERIFY(busy);
        QVERIFY(!w->StatusBar()->ProgressVisible());
        // At the end the status bar says what to do next.
        QCOMPARE(w->StatusBar()->PartText(0), UiText(41300));
        QVERIFY(w->cursor().shape() != Qt::BusyCursor);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void loadingAndCloningFollowTheSession() {
        auto source = NewWindow();
        source->OpenImage(Photo(QStringLiteral("load.png"), 80, 40, 300));
        QVERIFY(Settled(*source));
        source->RunCommand(CommandId::FinalProcess);
        QVERIFY(Settled(*source));
        QTest::mouseClick(source->Canvas(), Qt::LeftButton, {},
                          SlotCentre(SessionBars::LeftSlotRect(5)));
        const QString file = dir_.filePath(QStringLiteral("saved.hvs"));
        QVERIFY(source->GetSession().SaveSession(file.toStdString()).ok);

        auto loaded = NewWindow();
        StateReceiver frame(loaded.get());
        loaded->OpenSession(file);
        QVERIFY(Settled(*loaded));
        QCOMPARE(loaded->windowTitle(), QStringLiteral("Session: saved.hvs"));
        QVERIFY(frame.last.hasImage);
        QCOMPARE(loaded->GetSession().View().leftImage, ImageKind::Engraved);
        const SessionBars& bars = loaded->Canvas()->Bars();
        for (int i : {3, 4, 5, 7})
            QVERIFY(bars.left[static_cast<std::size_t>(i)].enabled);
        QVERIFY(bars.left[5].marked);
        QVERIFY(!loaded->Canvas()->Image(ImageKind::Engraved).IsNull());

        // The clone shows the source's relative zoom about the same image point.
        source->ZoomEdit(0)->setText(QStringLiteral("300"));
        QTest::keyClick(source->ZoomEdit(0), Qt::Key_Return);
        auto clone = NewWindow();
        clone->resize(900, 700);
        QCoreApplication::processEvents();
        clone->CloneFrom(*source);
        QVERIFY(Settled(*clone));
        const ViewGeometry& from = source->Canvas()->Geometry();
        const ViewGeometry& to = clone->Canvas()->Geometry();
        QCOMPARE(to.Zoom(ViewSide::Left).relativeZoom, from.Zoom(ViewSide::Left).relativeZoom);
        QVERIFY(qAbs(to.Zoom(ViewSide::Left).zoom -
                     from.Zoom(ViewSide::Left).relativeZoom * to.FitZoom(ViewSide::Left)) < 1e-9);
        QVERIFY(clone->Canvas()->Bars().left[5].enabled);

        // A file that is no session closes the window after its message.
        QFile broken(dir_.filePath(QStringLiteral("broken.hvs")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a session");
        broken.close();
        auto failed = NewWindow();
        QSignalSpy close(failed.get(), &SessionWindow::closeRequested);
        QString message;
        DialogHandler box([&](QDialog* dialog) {
            message = dialog->windowTitle();
            dialog->reject();
        });
        failed->OpenSession(broken.fileName());
        QVERIFY(Settled(*failed));
        QCOMPARE(close.count(), 1);
        QCOMPARE(message, QStringLiteral("Error"));
    }

    void choicesRefreshTheStatusBarAndThePanel() {
        auto w = NewWindow();
        QSignalSpy histogram(w.get(), &SessionWindow::histogramChanged);
        w->OpenImage(Photo(QStringLiteral("choice.png"), 40, 30, 300));
        QVERIFY(Settled(*w));
        QCOMPARE(histogram.count(), 1);
        MaterialRecord slate = TestMaterial(false);
        slate.type = "Stone";
        slate.name = "Slate";
        w->SelectMaterial(slate);
        QVERIFY(Settled(*w));
        QCOMPARE(w->StatusBar()->PartText(1), QStringLiteral("\tStone \u25CF Slate"));
        QVERIFY(!w->Canvas()->Bars().left[6].enabled);  // this material does not simulate
        QCOMPARE(histogram.count(), 2);
        MachineModel model = settings_.model;
        model.name = "Big";
        model.power = 100;
        model.dpi = 254;
        w->SelectMachine("Other Make", model);
        QVERIFY(Settled(*w));
        QCOMPARE(w->StatusBar()->PartText(2),
                 QStringLiteral("\t100 Watts \u25CF Other Make \u25CF Big"));
        QCOMPARE(w->InformationPanel()->Fields().machine, std::string("Other Make: Big (100)"));
        QCOMPARE(w->GetSession().CommittedSettings().params.machineDpi, 254.0f);
    }

    void displayFormsKeepTheToneFarBelowFullSize() {
        // A 1-bit checkerboard: every reduction must show it as mid grey, without pattern.
        constexpr int kSide = 512;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSide) * kSide);
        // Black and white alternate at every pixel, the hardest case for a reduction: simply
        // skipping pixels at half size would give all black or all white.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                pixels[static_cast<std::size_t>(y) * kSide + x] = (x + y) % 2 ? 255 : 0;
        const DisplayImage image(PixelView{pixels.data(), kSide, kSide, kSide, PixelLayout::Gray8});
        QCOMPARE(image.Width(), kSide);
        // Each level halves the one before: 512, 256, 128, 64 and 32 make five.
        QCOMPARE(image.LevelCount(), 5);  // 512 ... 32
        QCOMPARE(image.Level(1).width(), 256);
        // Each pixel of level 1 averages two black and two white pixels, (0 + 0 + 255 + 255) / 4 =
        // 127.5, rounded up to 128.
        QCOMPARE(image.Level(1).pixelColor(17, 9), QColor(128, 128, 128));
        struct Case {
            double zoom;
            int level;
        };
        // The level chosen is the smallest that is still at least as large as the drawn picture,
        // so drawing never enlarges a reduced level. At 0.3 the picture is about 154 wide, so 256
        // (level 1) is used; at 0.25 it is exactly 128 (level 2). At 0.01 the smallest level, 4,
        // is the limit.
        for (const Case& c : {Case{4.0, 0}, Case{1.0, 0}, Case{0.6, 0}, Case{0.5, 1}, Case{0.3, 1},
                              Case{0.25, 2}, Case{0.01, 4}}) {
            QCOMPARE(image.LevelFor(c.zoom), c.level);
        }
        for (double zoom : {0.37, 0.25, 0.11}) {
            QImage target(200, 200, QImage::Format_RGB32);
            // Red has a qGray of 87, well outside the tolerance around 128, so a pixel that was
            // never drawn fails the check.
            target.fill(Qt::red);
            QPainter painter(&target);
            image.Draw(painter, QRectF(0, 0, 200, 200), QPointF(0, 0), zoom);
            painter.end();
            // Leaves out the last pixels, where the picture's edge may mix with the red
            // background: 512 * 0.37 = 189.44, so the samples stay below 187.
            const int drawn = static_cast<int>(kSide * zoom) - 2;
            // Steps of 3 hit odd and even pixels in turn, so a leftover pattern of every other
            // pixel can't slip between the samples.
            for (int y = 1; y < drawn; y += 3) {
                for (int x = 1; x < drawn; x += 3) {
                    const int grey = qGray(target.pixel(x, y));
                    QVERIFY2(
                        qAbs(grey - 128) <= 2,
                        qPrintable(
                            QStringLiteral("%1 at %2,%3: %4").arg(zoom).arg(x).arg(y).arg(grey)));
                }
            }
        }
        // Above 100 % single pixels stay sharp.
        QImage target(40, 40, QImage::Format_RGB32);
        QPainter painter(&target);
        image.Draw(painter, QRectF(0, 0, 40, 40), QPointF(0, 0), 4.0);
        painter.end();
        // At 4.0 each image pixel covers a 4 x 4 block. (1,1) and (3,3) lie in the black pixel
        // (0,0), and (5,1) lies in the white pixel (1,0). Exact 0 and 255, even beside the block's
        // edge, show that nothing was smoothed.
        QCOMPARE(qGray(target.pixel(1, 1)), 0);
        QCOMPARE(qGray(target.pixel(3, 3)), 0);
        QCOMPARE(qGray(target.pixel(5, 1)), 255);
    }

    void aLanguageChangeReloadsTheTexts() {
        auto w = NewWindow();
        w->OpenImage(Photo(QStringLiteral("language.png"), 40, 30, 300));
        QVERIFY(Settled(*w));
        const LanguageList& languages = ProcessLocalisation().Languages();
        QCOMPARE(languages.size(), std::size_t{2});
        const std::int32_t english = languages[0].number;
        const std::int32_t german = languages[1].number;
        QCOMPARE(ProcessLocalisation().SelectLanguage(german, {}).outcome,
                 SelectLanguageOutcome::Loaded);
        w->RetranslateUi();
        QCOMPARE(w->CommentsButton()->text(), QStringLiteral("Kommentare"));
        QCOMPARE(w->StatusBar()->PartText(0), QStringLiteral("\tBereit"));
        QCOMPARE(UiText(SessionCanvas::SlotTipText(false, 0)), UiText(40302));
        QVERIFY(w->InformationPanel()->findChild<QLabel*>()->text() !=
                QStringLiteral("Original Image:"));
        // What the status bar says when work is over, in the language of the moment.
        w->RunCommand(CommandId::FinalProcess);
        QVERIFY(Settled(*w));
        QCOMPARE(w->StatusBar()->PartText(0),
                 QStringLiteral("\tVerarbeitet. Weiter: Bilder speichern..."));
        QCOMPARE(ProcessLocalisation().SelectLanguage(english, {}).outcome,
                 SelectLanguageOutcome::Loaded);
        w->RetranslateUi();
        QCOMPARE(w->CommentsButton()->text(), QStringLiteral("Comments"));
        QCOMPARE(w->StatusBar()->PartText(0), QStringLiteral("\tProcessed. Next: Save Images..."));
        QCOMPARE(w->InformationPanel()->findChild<QLabel*>()->text(),
                 QStringLiteral("Original Image:"));
    }

    void theLowerPanelNeverCutsAControl_data() {
        QTest::addColumn<bool>("german");
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("scrolls");
        // 0: the window's natural width.
        QTest::newRow("parameters at the natural width") << false << true << 0 << false;
        QTest::newRow("parameters in 1600 pixels") << false << true << 1600 << false;
        // A maximised session of the default frame on a 1280 x 800 screen.
        QTest::newRow("parameters in 1276 pixels fit") << false << true << 1276 << false;
        QTest::newRow("parameters in 1000 pixels scroll") << false << true << 1000 << true;
        QTest::newRow("parameters in German, switched at run time") << true << true << 0 << false;
        QTest::newRow("parameters in German in 1000 pixels") << true << true << 1000 << true;
        QTest::newRow("information in German") << true << false << 0 << false;
        QTest::newRow("information in 600 pixels") << false << false << 600 << true;
    }

    void theLowerPanelNeverCutsAControl() {
        QFETCH(bool, german);
        QFETCH(bool, interactive);
        QFETCH(int, width);
        QFETCH(bool, scrolls);
        const LanguageList& languages = ProcessLocalisation().Languages();
        AppSettings settings = settings_;
        settings.showInteractive = interactive;
        auto w = NewWindow(settings);
        w->OpenImage(Photo(QStringLiteral("fit.png"), 40, 30, 300));
        if (german) {
            // The window was laid out in English first.
            QCoreApplication::processEvents();
            QCOMPARE(ProcessLocalisation().SelectLanguage(languages[1].number, {}).outcome,
                     SelectLanguageOutcome::Loaded);
            w->RetranslateUi();
        }
        w->resize(width > 0 ? width : w->NaturalWidth(), 800);
        QCoreApplication::processEvents();
        QWidget* panel = w->VisibleLowerPanel();
        QVERIFY(panel);
        auto* area =
            qobject_cast<QScrollArea*>(panel->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(area);
        QWidget* holder = area->widget();
        QCOMPARE(area->horizontalScrollBar()->isVisible(), scrolls);
        // Scrolling reaches the whole panel, and the panel is never less than its minimum.
        QCOMPARE(area->horizontalScrollBar()->maximum(),
                 std::max(0, holder->width() - area->viewport()->width()));
        QVERIFY(panel->width() >= panel->minimumSizeHint().width());
        QVERIFY(panel->x() >= 0 && panel->x() + panel->width() <= holder->width());
        QVERIFY(area->height() >= panel->height());
        int checked = 0;
        for (QWidget* control : panel->findChildren<QWidget*>()) {
            if (!control->isVisible())
                continue;
            const bool text =
                qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control);
            if (!text && !qobject_cast<QLineEdit*>(control))
                continue;
            ++checked;
            const QRect r(control->mapTo(panel, QPoint(0, 0)), control->size());
            QVERIFY2(panel->rect().contains(r), qPrintable(control->objectName()));
            if (text) {
                // A text shorter than it needs is cut.
                QVERIFY2(control->width() >= control->sizeHint().width(),
                         qPrintable(control->objectName() + QLatin1Char(' ') +
                                    QString::number(control->width()) + QLatin1Char('<') +
                                    QString::number(control->sizeHint().width())));
            }
        }
        QVERIFY(checked > 10);
        if (german)
            QCOMPARE(ProcessLocalisation().SelectLanguage(languages[0].number, {}).outcome,
                     SelectLanguageOutcome::Loaded);
    }

    void theViewsNameTheirGestures() {
        auto w = NewWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        SessionCanvas* canvas = w->Canvas();
        const auto tipAt = [canvas](QPoint at) {
            QHelpEvent help(QEvent::ToolTip, at, canvas->mapToGlobal(at));
            QCoreApplication::sendEvent(canvas, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        const ViewGeometry& g = canvas->Geometry();
        const ViewRect& right = g.Rect(ViewSide::Right);
        QCOMPARE(tipAt(QPoint(100, 200)), UiText(SessionCanvas::kGesturesTip));
        QCOMPARE(tipAt(QPoint(static_cast<int>(right.left) + 50, 300)),
                 UiText(SessionCanvas::kGesturesTip));
        QVERIFY(UiText(SessionCanvas::kGesturesTip).contains(QStringLiteral("Wheel")));
        // The bar keeps the tips of its slots.
        QCOMPARE(tipAt(SlotCentre(SessionBars::LeftSlotRect(0))),
                 UiText(SessionCanvas::SlotTipText(false, 0)));
        QToolTip::hideText();
    }

    void aMaximizedSessionFitsAgainWhenTheFrameResizes() {
        QMdiArea area;
        area.resize(1000, 800);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        auto* w = new SessionWindow(settings_, HALVORN_STAGE_DIR "/", 1);
        QMdiSubWindow* sub = area.addSubWindow(w);
        sub->showMaximized();
        QTest::qWait(20);
        w->OpenImage(Photo(QStringLiteral("maximized.png"), 64, 48, 300));
        QVERIFY(Settled(*w));
        w->ZoomEdit(0)->setText(QStringLiteral("300"));
        QTest::keyClick(w->ZoomEdit(0), Qt::Key_Return);
        QCOMPARE(w->Canvas()->Geometry().Zoom(ViewSide::Left).zoom, 3.0);
        area.resize(1200, 900);
        QTRY_VERIFY(w->width() > 1100);
        const ViewGeometry& g = w->Canvas()->Geometry();
        QTRY_COMPARE(g.Zoom(ViewSide::Left).zoom, g.FitZoom(ViewSide::Left));
        QCOMPARE(g.Rect(ViewSide::Left).Width() * 2 + 6, static_cast<double>(w->Canvas()->width()));
    }

    void closingTheWindowDeletesItsEngravedFile() {
        auto w = NewWindow();
        w->OpenImage(Photo(QStringLiteral("close.png"), 40, 30, 300));
        QVERIFY(Settled(*w));
        w->RunCommand(CommandId::FinalProcess);
        QVERIFY(Settled(*w));
        const QString temp = QString::fromStdString(w->GetSession().TempFilePath());
        QVERIFY(QFile::exists(temp));
        QVERIFY(!w->Canvas()->Image(ImageKind::Engraved).IsNull());
        w.reset();
        QVERIFY(!QFile::exists(temp));
    }

    void draggingASliderShowsDraftsUntilTheRelease() {
        auto w = NewWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->OpenImage(Photo(QStringLiteral("drag.png"), 600, 400, 300));
        QVERIFY(Settled(*w));
        w->RunCommand(CommandId::InteractiveMode);
        // The engraving on the left: the weight of the screen in the mix changes it.
        QTest::mouseClick(w->Canvas(), Qt::LeftButton, {},
                          SlotCentre(SessionBars::LeftSlotRect(5)));
        auto* slider = w->Panel()->findChild<QSlider*>(QStringLiteral("screenSlider"));
        QVERIFY(slider);
        QSignalSpy updates(w->Panel(), &ParameterPanel::parameterUpdate);
        const ProcessParameters before = w->GetSession().WorkingSettings().params;
        const std::vector<std::uint8_t> exact(
            w->GetSession().ImageView(ImageKind::Engraved).data,
            w->GetSession().ImageView(ImageKind::Engraved).data + 600 * 400);
        slider->setSliderDown(true);
        for (int value : {80, 55, 30}) {
            slider->setSliderPosition(value);
            QTRY_VERIFY(w->Canvas()->HasDraft());
            QCOMPARE(w->StatusBar()->PartText(0), UiText(41303));
            // The views follow the drag; the record waits for its end.
            QCOMPARE(w->GetSession().WorkingSettings().params.ToBytes(), before.ToBytes());
            QCOMPARE(updates.count(), 0);
        }
        QTRY_VERIFY(w->Idle());
        const QImage drafted = w->Canvas()->grab().toImage();
        QTest::mouseRelease(slider, Qt::LeftButton, {}, slider->rect().center());
        QVERIFY(Settled(*w));
        QCOMPARE(updates.count(), 1);
        QVERIFY(!w->Canvas()->HasDraft());
        QCOMPARE(w->StatusBar()->PartText(0), UiText(40311));
        QCOMPARE(w->GetSession().WorkingSettings().params.screenWeight, 30);
        QVERIFY(std::memcmp(w->GetSession().ImageView(ImageKind::Engraved).data, exact.data(),
                            exact.size()) != 0);
        // What the views showed at the end of the drag looks like what they show after it:
        // the exact previews differ from the draft only in their grain.
        const QImage settled = w->Canvas()->grab().toImage();
        const ViewRect left = w->Canvas()->Geometry().Rect(ViewSide::Left);
        double draftMean = 0.0, exactMean = 0.0;
        int count = 0;
        for (int y = static_cast<int>(left.top) + 40; y < static_cast<int>(left.bottom) - 40;
             y += 3) {
            for (int x = static_cast<int>(left.left) + 40; x < static_cast<int>(left.right) - 40;
                 x += 3) {
                draftMean += qGray(drafted.pixel(x, y));
                exactMean += qGray(settled.pixel(x, y));
                ++count;
            }
        }
        QVERIFY(count > 0);
        QVERIFY2(std::abs(draftMean - exactMean) / count < 12.0,
                 qPrintable(QStringLiteral("%1 %2").arg(draftMean / count).arg(exactMean / count)));
    }

    void escapeOrCancelStopsTheFinalProcess() {
        auto w = NewWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->OpenImage(Photo(QStringLiteral("stop.png"), 1800, 1200, 300));
        QVERIFY(Settled(*w));
        auto* cancel = w->StatusBar()->findChild<QToolButton*>(QStringLiteral("stopButton"));
        QVERIFY(cancel);
        QVERIFY(!cancel->isVisible());
        for (bool escape : {true, false}) {
            w->RunCommand(CommandId::FinalProcess);
            QVERIFY(cancel->isVisible());
            QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
            if (escape)
                QTest::keyClick(w->Canvas(), Qt::Key_Escape);
            else
                cancel->click();
            QVERIFY(!cancel->isVisible());
            QVERIFY(Settled(*w));
            QVERIFY(!QFile::exists(QString::fromStdString(w->GetSession().TempFilePath())));
            QCOMPARE(w->StatusBar()->PartText(0), UiText(41302));
        }
        // Escape while nothing can be stopped does nothing.
        QTest::keyClick(w->Canvas(), Qt::Key_Escape);
        w->RunCommand(CommandId::FinalProcess);
        QVERIFY(Settled(*w));
        QVERIFY(QFile::exists(QString::fromStdString(w->GetSession().TempFilePath())));
    }

    void closingWhileTheWorkRunsIsSafe() {
        // While the photo opens, while its previews are made anew, while "Final Process" runs.
        const QString path = Photo(QStringLiteral("closing.png"), 900, 600, 300);
        for (int step = 0; step < 3; ++step) {
            auto w = NewWindow();
            w->OpenImage(path);
            if (step > 0)
                QVERIFY(Settled(*w));
            const QString temp = QString::fromStdString(w->GetSession().TempFilePath());
            if (step == 1) {
                ParameterUpdate update = w->Panel()->CurrentUpdate();
                update.threshold = 30;
                w->ApplyParameterUpdate(update);
            } else if (step == 2) {
                w->RunCommand(CommandId::FinalProcess);
            }
            QVERIFY(!w->Idle());
            QCoreApplication::processEvents();
            w.reset();
            // What the work posted before it stopped reaches nothing.
            QCoreApplication::processEvents();
            QVERIFY(!QFile::exists(temp));
        }
    }

    void preferencesReachBothCopies() {
        auto w = NewWindow();
        AppSettings frame = settings_;
        frame.showDpiMismatch = false;
        frame.neverMirror = true;
        w->ApplySettingsChange(frame);
        QVERIFY(!w->GetSession().WorkingSettings().showDpiMismatch);
        QVERIFY(!w->GetSession().CommittedSettings().showDpiMismatch);
        QVERIFY(w->GetSession().CommittedSettings().neverMirror);

        // A new unit shows at once on the information panel and the report page.
        w->OpenImage(Photo(QStringLiteral("units.png"), 300, 150, 300));
        QVERIFY(Settled(*w));
        w->RunCommand(CommandId::DisplayInfo);
        QCOMPARE(w->InformationPanel()->Fields().lengthUnit, std::string("mm"));
        frame.units = "cm";
        w->ApplySettingsChange(frame);
        QCOMPARE(w->InformationPanel()->Fields().lengthUnit, std::string("cm"));
        QCOMPARE(w->InformationPanel()->Fields().imageSize, std::string("2.540 W x 1.270 H (cm)"));
        QCOMPARE(w->Canvas()->Page().values.unit.length, std::string("cm"));
        bool shown = false;
        for (const ReportItem& item :
             LayoutReportPage(w->Canvas()->Page().values, ReportMode::Screen))
            shown |= item.text.find("2.54 W x 1.27 H (cm)") != std::string::npos;
        QVERIFY(shown);
    }

    void dropsOpenPhotosAndHandSessionFilesOn() {
        auto w = NewWindow();
        QSignalSpy session(w.get(), &SessionWindow::sessionFileDropped);
        const auto drop = [&](const QStringList& paths) {
            QMimeData data;
            QList<QUrl> urls;
            for (const QString& p : paths)
                urls << QUrl::fromLocalFile(p);
            data.setUrls(urls);
            QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(w.get(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(w.get(), &dropped);
            QVERIFY(Settled(*w));
        };
        drop({dir_.filePath(QStringLiteral("Saved.HVS")),
              Photo(QStringLiteral("x.png"), 8, 8, 300)});
        QCOMPARE(session.count(), 1);
        QVERIFY(!w->GetSession().HasImage());
        drop({Photo(QStringLiteral("dropped.png"), 32, 24, 300),
              dir_.filePath(QStringLiteral("other.hvs"))});
        QCOMPARE(session.count(), 1);
        QVERIFY(w->GetSession().HasImage());
        QCOMPARE(w->GetSession().ImageWidth(), 32);
    }

    void commentsAreEditedInTheirDialog() {
        auto w = NewWindow();
        w->GetSession().Comments() = "first";
        DialogHandler edit([](QDialog* dialog) {
            auto* edit = dialog->findChild<QPlainTextEdit*>();
            QCOMPARE(edit->toPlainText(), QStringLiteral("first"));
            // Typed text goes in at the cursor, so the cursor is first moved to the end of the
            // existing comment.
            QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClicks(edit, QStringLiteral("second"));
            QVERIFY(dialog->isVisible());  // Return made a new line, it did not close
            dialog->findChild<QPushButton*>("ok")->click();
        });
        // The click returns only after the dialog is closed, so the comment can be checked on the
        // next line.
        QTest::mouseClick(w->CommentsButton(), Qt::LeftButton);
        QCOMPARE(w->GetSession().Comments(), std::string("first\nsecond"));
        // Empties the text and then cancels: the session must keep the comment from the first
        // dialog. The earlier handler is still alive, but it stopped after its one dialog.
        DialogHandler cancel([](QDialog* dialog) {
            dialog->findChild<QPlainTextEdit*>()->clear();
            dialog->findChild<QPushButton*>("cancel")->click();
        });
        w->RunCommand(CommandId::Comments);
        QCOMPARE(w->GetSession().Comments(), std::string("first\nsecond"));
    }
};

// Supplies main with a QApplication, which the widgets need, and runs the slots of the class. The
// moc file is included at the end because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(SessionWindowTest)
#include "session_window_test.moc"
