// The test card and calibration dialogs and the quality readout in the session window, on the
// offscreen platform; the calibration's work runs on its worker and comes back through the
// event loop as in the program.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "calibration/card_files.h"
#include "calibration/card_layout_json.h"
#include "documents/localisation/text_by_number.h"
#include "engine/imaging/imaging.h"
#include "session/report/report_layout.h"
#include "session/window/dialogs/calibration_dialog.h"
#include "session/window/dialogs/calibration_views.h"
#include "session/window/dialogs/test_card_dialog.h"
#include "session/window/info_panel.h"
#include "session/window/session_window.h"
#include "tests/calibration/card_fixture.h"
#include "tests/calibration/synthetic_photo.h"
#include "tests/session/plain_test_material.h"

using namespace halvorn;

namespace {

constexpr int kWait = 60000;  ///< ms for a piece of the calibration's work

bool SaveBgr(const BgrImage& image, const QString& path) {
    const PixelView view{image.pixels.data(), image.width, image.height,
                         static_cast<std::ptrdiff_t>(image.width) * 3, PixelLayout::Bgr24};
    return SaveImageFile(path.toStdString(), view, SaveOptions{}).Ok();
}

}  // namespace

class CalibrationWindowTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    CalibrationStart start_;
    QString layout_, photo_, noCard_;

    QString File(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    static bool Idle(CalibrationDialog& d) {
        return d.Logic().Activity() == CalibrationActivity::Idle;
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        LocalisationFolders folders;
        folders.applicationFolder = HALVORN_STAGE_DIR "/";
        folders.userDataFolder = File("user/").toStdString();
        QDir().mkpath(File("user"));
        ProcessLocalisation().Start(folders);

        // A card of the shipped cherry with its layout file, a photo of its burn and a photo
        // without a card.
        const std::string data = File("data/").toStdString();
        const std::optional<BaseMaterial> base =
            testing::FindShippedMaterial("Cherry with light vertical grain", data);
        QVERIFY(base);
        const std::optional<TestCard> card = testing::MakeCardFor(*base, 150.0f);
        QVERIFY(card);
        layout_ = File("card.json");
        QCOMPARE(WriteCardFiles(*card, File("card.png").toStdString(), layout_.toStdString()),
                 CardFileFailure::None);
        testing::PhotoShot shot;
        shot.rotationDeg = 25.0;
        shot.tiltXDeg = 10.0;
        photo_ = File("photo.png");
        QVERIFY(SaveBgr(testing::Photograph(testing::Burned(*card, *base), shot), photo_));
        noCard_ = File("no card.png");
        QVERIFY(SaveBgr(testing::PhotographWithoutCard(shot), noCard_));

        start_.current = *base;
        start_.to.shippedLibrary = testing::StageFolder() + "HV_ENU.mtl";
        start_.to.userLibrary = File("user/HV_ENU.mtl").toStdString();
        QVERIFY(QFile::copy(QString::fromStdString(start_.to.shippedLibrary),
                            QString::fromStdString(start_.to.userLibrary)));
        start_.to.dataFolder = data;
        start_.folder = dir_.path().toStdString();
    }

    void testCardRowsBurnFromTheirGcode() {
        TestCardStart start;
        start.powerPercent = 40.0f;
        start.dpi = 300.0f;
        TestCardDialog dialog(start);
        dialog.show();
        QVERIFY(!dialog.GcodeBox()->isChecked());
        QVERIFY(dialog.GcodeBox()->isEnabled());
        QVERIFY(!dialog.PowerBox(1)->isVisible());
        dialog.RowsBox()->setValue(3);
        QVERIFY(dialog.PowerBox(2)->isVisible());
        QCOMPARE(dialog.PowerBox(1)->value(), 30.0);
        QVERIFY(dialog.GcodeBox()->isChecked());
        QVERIFY(!dialog.GcodeBox()->isEnabled());
        dialog.PowerBox(2)->setValue(85.0);
        QCOMPARE(dialog.Options().powers, (std::vector<float>{40.0f, 30.0f, 85.0f}));
        QVERIFY(dialog.Options().gcode);
        dialog.RowsBox()->setValue(1);
        QVERIFY(dialog.GcodeBox()->isEnabled());
        QVERIFY(dialog.OkButton()->isEnabled());
    }

    void testCardSizeItDoesNotFitTurnsOkOff() {
        TestCardStart start;
        start.powerPercent = 40.0f;
        start.dpi = 300.0f;
        TestCardDialog dialog(start);
        dialog.show();
        dialog.WidthBox()->setValue(15.0);
        dialog.HeightBox()->setValue(12.0);
        QVERIFY(!dialog.OkButton()->isEnabled());
        QVERIFY2(dialog.SizeLine()->text().contains(QStringLiteral("does not fit")),
                 qPrintable(dialog.SizeLine()->text()));
        QVERIFY(dialog.Options().size);
        dialog.StandardSizeButton()->click();
        QVERIFY(dialog.OkButton()->isEnabled());
        QVERIFY(!dialog.Options().size);
        QVERIFY(dialog.SizeLine()->text().startsWith(QStringLiteral("The card measures")));
    }

    void calibrationFindsTheCardFitsAndCanBeStopped() {
        CalibrationDialog dialog(start_);
        dialog.show();
        dialog.ChooseLayout(layout_);
        dialog.AddPhotos({photo_, noCard_});
        QVERIFY(!dialog.FitButton()->isEnabled());  // not while the photos are read
        QTRY_VERIFY_WITH_TIMEOUT(Idle(dialog), kWait);
        QCOMPARE(dialog.PhotoList()->count(), 2);
        QVERIFY2(dialog.PhotoList()->item(0)->text().contains(QStringLiteral("card found")),
                 qPrintable(dialog.PhotoList()->item(0)->text()));
        QVERIFY(dialog.PhotoList()->item(1)->text().endsWith(QStringLiteral("no card found")));
        dialog.SelectPhoto(0);
        QCOMPARE(dialog.PhotoView()->Outline().size(), 4);
        dialog.SelectPhoto(1);
        QVERIFY(dialog.PhotoView()->Outline().isEmpty());
        QVERIFY(!dialog.OkButton()->isEnabled());

        dialog.FitButton()->click();
        dialog.StopButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(Idle(dialog), kWait);
        QCOMPARE(dialog.FitLine()->text(), QStringLiteral("The fit was stopped."));
        QVERIFY(dialog.PlotView()->Plot().curves.empty());

        dialog.FitButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(Idle(dialog), kWait);
        QCOMPARE(dialog.PlotView()->Plot().curves.size(), std::size_t{1});
        QCOMPARE(dialog.PlotView()->Plot().curves[0].steps.size(), std::size_t{16});
        QVERIFY(dialog.FitLine()->text().startsWith(QStringLiteral("After the fit")));
        QCOMPARE(dialog.ProblemLine()->text(), QStringLiteral("Give the new material a name."));
        QVERIFY(!dialog.OkButton()->isEnabled());
        dialog.NameEdit()->setText(QStringLiteral("My cherry"));
        QVERIFY(dialog.OkButton()->isEnabled());
        QVERIFY(dialog.ProblemLine()->text().isEmpty());
        const std::optional<CalibrationResult> result = dialog.Result();
        QVERIFY(result);
        QCOMPARE(result->name, std::string("My cherry"));
        QCOMPARE(result->outcome.fit.patches.size(), PatchesWithoutWhite());
    }

    void sessionWindowShowsTheReadoutOnceItIsMade() {
        AppSettings settings;
        settings.dataFolder = File("window/").toStdString();
        settings.material = testing::PlainTestMaterial("Wood", "Test board");
        settings.machineName = "Test Make";
        settings.model.name = "Test Model";
        settings.model.power = 40;
        settings.model.maxSpeed = 20;
        settings.model.dpi = 300;
        settings.params.machineDpi = 300;
        QImage image(120, 80, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x * 2, y * 3, (x + y) % 256));
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        QVERIFY(image.save(File("photo for the window.png")));

        SessionWindow window(settings, HALVORN_STAGE_DIR "/", 1);
        window.resize(1200, 800);
        window.show();
        window.OpenImage(File("photo for the window.png"));
        window.RunCommand(CommandId::FinalProcess);
        // Final Process over: its readout is being made beside the operations.
        QVERIFY(QTest::qWaitFor([&] { return window.Controller().Idle(); }, kWait));
        const auto& fields = window.InformationPanel()->Fields();
        QCOMPARE(QString::fromStdString(fields.readout[2]), QStringLiteral("working out..."));
        QTRY_VERIFY_WITH_TIMEOUT(
            QString::fromStdString(fields.readout[0]).endsWith(QStringLiteral("\u0394L*")), kWait);
        QVERIFY(QString::fromStdString(fields.readout[3]).contains(QStringLiteral("of 16")));
        QVERIFY(CollectReportValues(window.GetSession(), {}).readout);  // the report page's too
    }

  private:
    /// Observations of one photo of the card: every patch but the white reference.
    std::size_t PatchesWithoutWhite() const {
        std::string why;
        const std::optional<CardLayout> layout = ReadLayoutFile(layout_.toStdString(), &why);
        return layout ? layout->patches.size() - 1 : 0;
    }
};

QTEST_MAIN(CalibrationWindowTest)
#include "calibration_window_test.moc"
