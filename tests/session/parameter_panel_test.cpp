// The parameter panel wired to a real session as the session window wires it: every update goes
// to Session::RegeneratePreviews, Import reads a parameter file and reloads the panel, Export
// writes the working record.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

#include "documents/base64.h"
#include "documents/localisation/text_by_number.h"
#include "documents/parameter_file.h"
#include "session/core/parameter_panel_logic.h"
#include "session/core/session.h"
#include "session/window/histogram_control.h"
#include "session/window/parameter_panel.h"
#include "session/window/session_window.h"
#include "tests/session/plain_test_material.h"
#include "tests/session/window_test_support.h"

namespace halvorn {

using testing::Settled;

namespace {

/// A material that engraves through every stage, with a screen weight that leaves a visible
/// image/screen mix when the threshold is off.
MaterialRecord TestMaterial() {
    return testing::PlainTestMaterial("Test", "Plain test board", [](ProcessParameters& p) {
        p.grayscaleEnabled = 1;
        p.edgesEnabled = 1;
        p.edgeExtent = 5;
        p.edgeStrength = 60;
        p.screenWeight = 50;
    });
}

std::vector<std::uint8_t> Pixels(const Session& s, ImageKind kind) {
    const PixelView v = s.ImageView(kind);
    std::vector<std::uint8_t> bytes;
    if (!v.Valid())
        return bytes;
    const std::size_t row = static_cast<std::size_t>(v.width) * (LayoutBitsPerPixel(v.layout) / 8);
    for (int y = 0; y < v.height; ++y) {
        const auto* line = v.data + y * v.stride;
        bytes.insert(bytes.end(), line, line + row);
    }
    return bytes;
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

}  // namespace

class ParameterPanelTest : public QObject {
    Q_OBJECT

  private:
    /// A session with a photograph and a panel wired to it; `updates` counts the updates, each
    /// of which regenerates the previews once.
    struct Rig {
        std::unique_ptr<Session> session;
        std::unique_ptr<ParameterPanel> panel;
        int updates = 0;
        ParameterUpdate last;
        std::string importPath;
        std::string exportPath;
    };

    std::unique_ptr<Rig> MakeRig() {
        auto rig = std::make_unique<Rig>();
        AppSettings settings;
        settings.dataFolder = dir_.path().toStdString() + "/data/";
        settings.material = TestMaterial();
        settings.machineName = "Test Make";
        settings.model.name = "Test Model";
        settings.model.power = 40;
        settings.model.maxSpeed = 20;
        settings.model.spotSize = 0.004f;
        settings.model.dpi = 600;
        settings.params.machineDpi = 300;
        rig->session = std::make_unique<Session>(settings, HALVORN_STAGE_DIR "/");
        rig->session->SetSurfaceSeed(3);
        rig->session->SetResampleSize(240, 160);
        const SessionResult opened =
            rig->session->OpenImage(HALVORN_TEST_DATA_DIR "/photos/coffee.png", OpenMode::Fresh);
        if (!opened.ok)
            qFatal("the test photo does not open");

        rig->panel = std::make_unique<ParameterPanel>();
        Rig* r = rig.get();
        connect(r->panel.get(), &ParameterPanel::parameterUpdate, r->panel.get(),
                [r](const ParameterUpdate& u) {
                    ++r->updates;
                    r->last = u;
                    r->session->RegeneratePreviews(&u);
                });
        connect(r->panel.get(), &ParameterPanel::importRequested, r->panel.get(), [r] {
            if (r->session->ImportParameters(r->importPath).ok)
                r->panel->LoadFromSession(*r->session);
        });
        connect(r->panel.get(), &ParameterPanel::exportRequested, r->panel.get(),
                [r] { (void)r->session->ExportParameters(r->exportPath); });
        r->panel->LoadFromSession(*r->session);
        r->panel->show();
        if (!QTest::qWaitForWindowExposed(r->panel.get()))
            qFatal("the panel is not shown");
        r->updates = 0;
        return rig;
    }

    template <typename W>
    static W* Named(ParameterPanel& panel, const char* name) {
        W* widget = panel.findChild<W*>(QLatin1String(name));
        if (!widget)
            qFatal("the panel has no %s", name);
        return widget;
    }

    QTemporaryDir dir_;

  private slots:
    void initTestCase();
    void labelsComeFromTheStringTable();
    void openingSendsTheReloadUpdate();
    void keyboardSliderSendsOnceOnRelease();
    void extentSliderAtTheTopSendsAnOddExtent();
    void markerDragFollowsTextsAndSendsOnRelease();
    void everyCheckBoxSwitchesItsIconAndItsPreview();
    void enterInTheEdits();
    void resetAndRestoreReadTheCommittedRecord();
    void importReloadsAndExportRoundTrips();
    void evenExtentFromAFileEngravesAsTheCommandLine();
    void attachedToASessionWindow();
    void anUncheckedBoxIsAnEmptyBox();
};

void ParameterPanelTest::initTestCase() {
    ProcessLocalisation().Start({HALVORN_STAGE_DIR "/", dir_.path().toStdString() + "/"});
}

void ParameterPanelTest::labelsComeFromTheStringTable() {
    ParameterPanel panel;
    QStringList texts;
    for (QLabel* label : panel.findChildren<QLabel*>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("Adjust Grayshade")));
    QVERIFY(texts.contains(QStringLiteral("Speed & Power")));  // "&&" in the table
    QVERIFY(texts.contains(QStringLiteral("Threshold Level")));
    QCOMPARE(Named<QPushButton>(panel, "restoreButton")->text(), QStringLiteral("Restore"));
}

void ParameterPanelTest::openingSendsTheReloadUpdate() {
    auto rig = MakeRig();
    QSignalSpy spy(rig->panel.get(), &ParameterPanel::parameterUpdate);
    rig->panel->Load(rig->session->WorkingSettings());
    QCOMPARE(spy.count(), 1);
    const ParameterUpdate sent = spy.at(0).at(0).value<ParameterUpdate>();
    const ParameterUpdate expected = ReloadUpdate(rig->session->CommittedSettings().params);
    QCOMPARE(sent.edgeExtent, expected.edgeExtent);
    QCOMPARE(sent.gamma, expected.gamma);
    QCOMPARE(sent.black, expected.black);
    QCOMPARE(sent.machineDpi, expected.machineDpi);
    QCOMPARE(Named<QLineEdit>(*rig->panel, "gammaEdit")->text(), QStringLiteral("1.40"));
    QCOMPARE(Named<QLineEdit>(*rig->panel, "imageDpiEdit")->text(),  // Image DPI, as opened
             QString::number(rig->session->Facts().dpiX, 'f', 0));
    QVERIFY(rig->panel->sizeHint().height() < 260);
}

void ParameterPanelTest::keyboardSliderSendsOnceOnRelease() {
    auto rig = MakeRig();
    QSlider* threshold = Named<QSlider>(*rig->panel, "thresholdSlider");
    QLineEdit* edit = Named<QLineEdit>(*rig->panel, "thresholdEdit");
    const auto engravedBefore = Pixels(*rig->session, ImageKind::Engraved);
    threshold->setFocus();
    QCOMPARE(threshold->value(), 128);
    for (int i = 0; i < 3; ++i)
        QTest::keyPress(threshold, Qt::Key_Right);
    QCOMPARE(edit->text(), QStringLiteral("131"));  // the text follows every step
    QCOMPARE(rig->updates, 0);
    QTest::keyRelease(threshold, Qt::Key_Right);
    QCOMPARE(rig->updates, 1);
    QCOMPARE(rig->last.threshold, 131);
    QCOMPARE(rig->session->WorkingSettings().params.thresholdLevel, 131);
    QVERIFY(Pixels(*rig->session, ImageKind::Engraved) != engravedBefore);
    QVERIFY(rig->session->Modified());  // an update changes only the working copy

    // A mouse drag of the handle sends once, on release.
    QSlider* power = Named<QSlider>(*rig->panel, "powerSlider");
    power->setValue(0);
    const QPoint handle(4, power->height() / 2);
    QTest::mousePress(power, Qt::LeftButton, Qt::NoModifier, handle);
    for (int x = 10; x < power->width(); x += 15)
        SendMouse(power, QEvent::MouseMove, QPoint(x, handle.y()), Qt::LeftButton);
    QCOMPARE(rig->updates, 1);
    QTest::mouseRelease(power, Qt::LeftButton, Qt::NoModifier,
                        QPoint(power->width() - 1, handle.y()));
    QCOMPARE(rig->updates, 2);
    QVERIFY(rig->last.power > 50);
}

void ParameterPanelTest::extentSliderAtTheTopSendsAnOddExtent() {
    auto rig = MakeRig();
    QSlider* extent = Named<QSlider>(*rig->panel, "extentSlider");
    extent->setFocus();
    QTest::keyClick(extent, Qt::Key_End);
    QCOMPARE(extent->value(), 100);
    QCOMPARE(Named<QLineEdit>(*rig->panel, "extentEdit")->text(), QStringLiteral("100"));
    QCOMPARE(rig->updates, 1);
    QCOMPARE(rig->last.edgeExtent, 101);
    QCOMPARE(rig->session->WorkingSettings().params.edgeExtent, 101);
}

void ParameterPanelTest::markerDragFollowsTextsAndSendsOnRelease() {
    auto rig = MakeRig();
    auto* histogram = rig->panel->findChild<HistogramControl*>();
    QVERIFY(histogram);
    const ParameterPanelLogic& logic = rig->panel->Logic();
    QVERIFY(!logic.Bins().empty());
    const HistogramGeometry g = logic.Geometry(histogram->width(), histogram->height());
    const double blackBefore = logic.Markers().black;
    const QString blackText = Named<QLineEdit>(*rig->panel, "blackEdit")->text();
    const QString gammaText = Named<QLineEdit>(*rig->panel, "gammaEdit")->text();
    const auto grayBefore = Pixels(*rig->session, ImageKind::Grayscale);

    const QPoint start(g.MarkerX(blackBefore), g.BaseLine() + 5);
    SendMouse(histogram, QEvent::MouseButtonPress, start, Qt::LeftButton);
    QCOMPARE(logic.Dragged(), HistogramMarker::Black);
    QPoint at = start;
    for (int step = 0; step < 4; ++step) {
        at += QPoint(8, 0);
        SendMouse(histogram, QEvent::MouseMove, at, Qt::LeftButton);
    }
    QVERIFY(Named<QLineEdit>(*rig->panel, "blackEdit")->text() !=
            blackText);  // Black follows the drag
    QCOMPARE(Named<QLineEdit>(*rig->panel, "gammaEdit")->text(),
             gammaText);  // the middle keeps its place
    QCOMPARE(rig->updates, 0);
    SendMouse(histogram, QEvent::MouseButtonRelease, at, Qt::NoButton);
    QCOMPARE(rig->updates, 1);
    QCOMPARE(rig->last.black, logic.Markers().black);
    QCOMPARE(rig->session->WorkingSettings().params.black,
             static_cast<std::int32_t>(logic.Markers().black));
    QVERIFY(Pixels(*rig->session, ImageKind::Grayscale) != grayBefore);

    // The middle marker changes the gamma text as it moves.
    const HistogramPicture picture = logic.Picture(histogram->width(), histogram->height());
    const QPoint middle(g.MarkerX(logic.Markers().middle), g.BaseLine() + 5);
    SendMouse(histogram, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    QCOMPARE(logic.Dragged(), HistogramMarker::Middle);
    SendMouse(histogram, QEvent::MouseMove, middle + QPoint(20, 0), Qt::LeftButton);
    QVERIFY(Named<QLineEdit>(*rig->panel, "gammaEdit")->text() != gammaText);
    SendMouse(histogram, QEvent::MouseButtonRelease, middle + QPoint(20, 0), Qt::NoButton);
    QCOMPARE(rig->updates, 2);
    (void)picture;
}

void ParameterPanelTest::everyCheckBoxSwitchesItsIconAndItsPreview() {
    auto rig = MakeRig();
    // The seven icon check boxes, in the order of the update's flags.
    QList<QToolButton*> boxes;
    for (const char* name : {"grayscaleCheck", "edgesCheck", "screenCheck", "thresholdCheck",
                             "reversePolarityCheck", "mirrorCheck", "simulationCheck"})
        boxes.append(Named<QToolButton>(*rig->panel, name));
    struct Expect {
        PanelFlag flag;
        ImageKind changed;  ///< the preview that must change
    };
    const Expect expects[] = {{PanelFlag::Grayscale, ImageKind::Grayscale},
                              {PanelFlag::Edges, ImageKind::Engraved},
                              {PanelFlag::Screen, ImageKind::Engraved},
                              {PanelFlag::Threshold, ImageKind::Engraved},
                              {PanelFlag::ReversePolarity, ImageKind::Original},
                              {PanelFlag::Mirror, ImageKind::Engraved},
                              {PanelFlag::Simulation, ImageKind::Simulated}};
    for (int i = 0; i < 7; ++i) {
        const Expect& e = expects[i];
        QToolButton* box = boxes[i];
        const bool was = rig->panel->Logic().Flag(e.flag);
        QCOMPARE(box->isChecked(), was);
        const qint64 icon = box->icon().cacheKey();
        const auto before = Pixels(*rig->session, e.changed);
        const int updates = rig->updates;
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(rig->updates, updates + 1);
        QCOMPARE(rig->panel->Logic().Flag(e.flag), !was);
        QVERIFY2(box->icon().cacheKey() != icon, "the icon follows the state");
        const ProcessParameters& p = rig->session->WorkingSettings().params;
        switch (e.flag) {
            case PanelFlag::Threshold: {
                // Threshold off: the engraved preview is the 8-bit image/screen mix.
                const auto mix = Pixels(*rig->session, ImageKind::Engraved);
                QVERIFY(std::all_of(before.begin(), before.end(),
                                    [](std::uint8_t v) { return v == 0 || v == 255; }));
                QVERIFY(std::any_of(mix.begin(), mix.end(),
                                    [](std::uint8_t v) { return v != 0 && v != 255; }));
                QCOMPARE(p.thresholdEnabled, 0);
                break;
            }
            case PanelFlag::Mirror:
                // Mirroring belongs to the saved images; the previews stay.
                QCOMPARE(p.mirrorEnabled, 1);
                break;
            case PanelFlag::Simulation:
                QCOMPARE(p.simulationEnabled, 0);
                QVERIFY(!rig->session->HasImageOf(ImageKind::Simulated));
                break;
            case PanelFlag::ReversePolarity:
                QCOMPARE(p.polarity, 1);
                QVERIFY(Pixels(*rig->session, ImageKind::Grayscale) != before);
                break;
            default:
                QVERIFY(Pixels(*rig->session, e.changed) != before);
        }
        // And back: the icon returns.
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(box->icon().cacheKey(), icon);
    }
}

void ParameterPanelTest::enterInTheEdits() {
    auto rig = MakeRig();
    struct Case {
        const char* slider;
        const char* typed;
        const char* shown;
        int position;
        bool sends;
    };
    for (const Case& c :
         {Case{"extent", "40", "41", 41, true}, Case{"extent", "250", "99", 99, true},
          Case{"extent", "0", "1", 1, true}, Case{"strength", "-150", "-100", -100, true},
          Case{"speed", "", nullptr, -1, false}}) {
        const std::string name = c.slider;
        auto* edit = Named<QLineEdit>(*rig->panel, (name + "Edit").c_str());
        auto* slider = Named<QSlider>(*rig->panel, (name + "Slider").c_str());
        const QString shown = c.shown ? QString::fromLatin1(c.shown) : edit->text();
        const int position = c.shown ? c.position : slider->value();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        const int updates = rig->updates;
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), shown);  // unreadable: the slider's position again
        QCOMPARE(slider->value(), position);
        QCOMPARE(rig->updates, updates + (c.sends ? 1 : 0));
        QCOMPARE(edit->selectedText(), edit->text());
    }
    QCOMPARE(rig->session->WorkingSettings().params.edgeExtent, 1);
    QCOMPARE(rig->session->WorkingSettings().params.edgeStrength, -100);

    // Digits only in the positive sliders' edits.
    QLineEdit* speed = Named<QLineEdit>(*rig->panel, "speedEdit");
    const QString speedText = speed->text();
    speed->setFocus();
    speed->selectAll();
    QTest::keyClicks(speed, QStringLiteral("x"));
    QCOMPARE(speed->text(), speedText);

    QLineEdit* dpi = Named<QLineEdit>(*rig->panel, "machineDpiEdit");
    for (const auto& [typed, shown] :
         {std::pair{"5", "10"}, std::pair{"letters", "300"}, std::pair{"1000", "1000"}}) {
        dpi->setFocus();
        dpi->selectAll();
        QTest::keyClicks(dpi, QString::fromLatin1(typed));
        const int updates = rig->updates;
        QTest::keyClick(dpi, Qt::Key_Return);
        QCOMPARE(dpi->text(), QString::fromLatin1(shown));
        QCOMPARE(rig->updates, updates + 1);
        QCOMPARE(rig->session->WorkingSettings().params.machineDpi, std::atof(shown));
    }
}

void ParameterPanelTest::resetAndRestoreReadTheCommittedRecord() {
    auto rig = MakeRig();
    QSlider* threshold = Named<QSlider>(*rig->panel, "thresholdSlider");
    threshold->setValue(20);
    QList<QToolButton*> resets;
    for (QToolButton* b : rig->panel->findChildren<QToolButton*>()) {
        if (!b->isCheckable())
            resets.append(b);
    }
    QCOMPARE(resets.size(), 10);
    QTest::mouseClick(Named<QToolButton>(*rig->panel, "thresholdReset"), Qt::LeftButton);
    QCOMPARE(threshold->value(), 128);
    QCOMPARE(rig->updates, 1);

    // Restore: the committed record, the machine's own resolution, the image DPI kept.
    rig->session->MutableWorkingSettings().params.imageDpiX = 72;
    rig->panel->SetImageDpi(72);
    threshold->setValue(3);
    auto* restore = Named<QPushButton>(*rig->panel, "restoreButton");
    QTest::mouseClick(restore, Qt::LeftButton);
    QCOMPARE(rig->updates, 2);
    QCOMPARE(threshold->value(), 128);
    QCOMPARE(Named<QLineEdit>(*rig->panel, "machineDpiEdit")->text(), QStringLiteral("600"));
    QCOMPARE(Named<QLineEdit>(*rig->panel, "imageDpiEdit")->text(), QStringLiteral("72"));
    QCOMPARE(rig->session->WorkingSettings().params.machineDpi, 600.0f);
}

void ParameterPanelTest::importReloadsAndExportRoundTrips() {
    auto rig = MakeRig();
    ProcessParameters file = rig->session->WorkingSettings().params;
    file.edgeExtent = 40;
    file.thresholdLevel = 77;
    file.gamma = 0.0f;
    rig->importPath = dir_.filePath(QStringLiteral("in.hvp")).toStdString();
    QVERIFY(WriteParameterFile(rig->importPath, file));
    const auto engravedBefore = Pixels(*rig->session, ImageKind::Engraved);

    QTest::mouseClick(Named<QPushButton>(*rig->panel, "importButton"), Qt::LeftButton);
    QCOMPARE(rig->updates, 1);  // the reload's one update
    QCOMPARE(Named<QSlider>(*rig->panel, "thresholdSlider")->value(), 77);
    QCOMPARE(Named<QLineEdit>(*rig->panel, "extentEdit")->text(), QStringLiteral("40"));
    QCOMPARE(Named<QLineEdit>(*rig->panel, "gammaEdit")->text(), QStringLiteral("1.00"));
    const ProcessParameters& working = rig->session->WorkingSettings().params;
    QCOMPARE(working.edgeExtent, 41);
    QCOMPARE(working.gamma, 1.0f);
    QCOMPARE(working.thresholdLevel, 77);
    QVERIFY(Pixels(*rig->session, ImageKind::Engraved) != engravedBefore);

    rig->exportPath = dir_.filePath(QStringLiteral("out.hvp")).toStdString();
    QTest::mouseClick(Named<QPushButton>(*rig->panel, "exportButton"), Qt::LeftButton);
    ProcessParameters back;
    QVERIFY(ReadParameterFile(rig->exportPath, back));
    QVERIFY(back.ToBytes() == working.ToBytes());
    auto other = MakeRig();
    other->importPath = rig->exportPath;
    QTest::mouseClick(Named<QPushButton>(*other->panel, "importButton"), Qt::LeftButton);
    QVERIFY(other->session->WorkingSettings().params.ToBytes() == working.ToBytes());
}

void ParameterPanelTest::evenExtentFromAFileEngravesAsTheCommandLine() {
    // The window's path (the panel's reload after the import) and the command line's path
    // (ReloadThroughPanel after the import) give the same engraving.
    auto rig = MakeRig();
    ProcessParameters file = rig->session->WorkingSettings().params;
    file.edgeExtent = 6;
    file.edgeStrength = 80;
    file.white = 400;
    rig->importPath = dir_.filePath(QStringLiteral("even.hvp")).toStdString();
    QVERIFY(WriteParameterFile(rig->importPath, file));
    QTest::mouseClick(Named<QPushButton>(*rig->panel, "importButton"), Qt::LeftButton);
    QVERIFY(rig->session->FinalProcess().ok);

    auto plain = MakeRig();
    plain->panel.reset();
    QVERIFY(plain->session->ImportParameters(rig->importPath).ok);
    const auto unreloaded = Pixels(*plain->session, ImageKind::Engraved);
    ReloadThroughPanel(*plain->session);
    QVERIFY(plain->session->FinalProcess().ok);
    QCOMPARE(plain->session->WorkingSettings().params.edgeExtent, 7);
    QVERIFY(plain->session->WorkingSettings().params.ToBytes() ==
            rig->session->WorkingSettings().params.ToBytes());
    QVERIFY(Pixels(*plain->session, ImageKind::Engraved) ==
            Pixels(*rig->session, ImageKind::Engraved));
    QVERIFY(unreloaded != Pixels(*plain->session, ImageKind::Engraved));
}

void ParameterPanelTest::attachedToASessionWindow() {
    AppSettings settings;
    settings.dataFolder = dir_.path().toStdString() + "/window/";
    settings.material = TestMaterial();
    settings.model.dpi = 300;
    SessionWindow window(settings, HALVORN_STAGE_DIR "/", 1);
    ParameterPanel* panel = window.Panel();
    window.resize(1600, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.OpenImage(QStringLiteral(HALVORN_TEST_DATA_DIR "/photos/coffee.png"));
    QVERIFY(Settled(window));
    panel->LoadFromSession(window.GetSession());
    QVERIFY(Settled(window));
    QVERIFY(!panel->Logic().Bins().empty());  // the window handed the histogram over

    window.RunCommand(CommandId::InteractiveMode);
    QCOMPARE(window.VisibleLowerPanel(), static_cast<QWidget*>(panel));
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->size(), panel->sizeHint());  // its natural size, centred beneath the views
    const QPoint at = panel->mapTo(&window, QPoint(0, 0));
    QVERIFY(qAbs(at.x() - (window.width() - panel->width()) / 2) <= 1);

    QTest::mouseClick(Named<QToolButton>(*panel, "thresholdCheck"), Qt::LeftButton);
    QVERIFY(Settled(window));
    QCOMPARE(window.GetSession().WorkingSettings().params.thresholdEnabled, 0);
    const auto mix = Pixels(window.GetSession(), ImageKind::Engraved);
    QVERIFY(std::any_of(mix.begin(), mix.end(), [](std::uint8_t v) { return v != 0 && v != 255; }));
}

void ParameterPanelTest::anUncheckedBoxIsAnEmptyBox() {
    // Unchecked reads as "off", not as an error: inside its border the box holds no mark, and a
    // checked box holds one.
    auto rig = MakeRig();
    auto* box = Named<QToolButton>(*rig->panel, "mirrorCheck");
    const auto marks = [box] {
        const QImage icon =
            box->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        QSet<QRgb> colours;
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x)
                colours.insert(icon.pixel(x, y));
        return colours.size();
    };
    QVERIFY(!box->isChecked());
    QCOMPARE(marks(), 1);
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QVERIFY(marks() > 1);
}

}  // namespace halvorn

QTEST_MAIN(halvorn::ParameterPanelTest)
#include "parameter_panel_test.moc"
