// "Export G-code..." in the session window on the offscreen platform: the G-code settings
// dialog and Qt's own file dialog answered by the test, the program read back by the tests'
// GRBL reader, and the job estimate in the information panel.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <fstream>
#include <memory>

#include "documents/localisation/text_by_number.h"
#include "gcode/gcode_job.h"
#include "session/core/gcode_settings_store.h"
#include "session/window/dialogs/file_dialogs.h"
#include "session/window/dialogs/gcode_settings_dialog.h"
#include "session/window/info_panel.h"
#include "session/window/session_window.h"
#include "session/window/ui_text.h"
#include "tests/gcode/grbl_reader.h"
#include "tests/session/dialog_script.h"
#include "tests/session/plain_test_material.h"
#include "tests/session/window_test_support.h"

using namespace halvorn;
using halvorn::testing::Box;
using halvorn::testing::DialogScript;
using halvorn::testing::File;
using halvorn::testing::SeenBox;
using halvorn::testing::SeenFileDialog;

namespace {

/// A step that sets the G-code settings dialog's rows and flips and presses OK. `rows` pairs a
/// setting's key with the text of its edit, the index of its list or "1"/"0" for a check box.
DialogScript::Step GcodeOptions(std::vector<std::pair<std::string, QString>> rows, bool flipH,
                                bool flipV, bool* presetFlipH = nullptr) {
    return [=](QWidget* w) {
        auto* dialog = qobject_cast<GcodeSettingsDialog*>(w);
        if (!dialog) {
            static_cast<QDialog*>(w)->reject();
            return;
        }
        if (presetFlipH && dialog->FlipHorizontalBox())
            *presetFlipH = dialog->FlipHorizontalBox()->isChecked();
        for (const auto& [key, value] : rows) {
            QWidget* row = dialog->RowWidget(key);
            if (auto* edit = qobject_cast<QLineEdit*>(row))
                edit->setText(value);
            else if (auto* box = qobject_cast<QCheckBox*>(row))
                box->setChecked(value == QLatin1String("1"));
            else if (auto* list = qobject_cast<QComboBox*>(row))
                list->setCurrentIndex(value.toInt());
        }
        if (dialog->FlipHorizontalBox()) {
            dialog->FlipHorizontalBox()->setChecked(flipH);
            dialog->FlipVerticalBox()->setChecked(flipV);
        }
        // Queued: a refused value opens a message box over the dialog.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
}

std::string ReadText(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

class SessionWindowGcodeTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    AppSettings settings_;

    std::unique_ptr<SessionWindow> ProcessedWindow(const QString& name) {
        QImage image(90, 60, QImage::Format_RGB32);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 90; ++x)
                image.setPixel(x, y, qRgb(x * 255 / 90, y * 255 / 60, (x * 7 + y * 3) % 256));
        image.setDotsPerMeterX(11811);  // 300 dpi
        image.setDotsPerMeterY(11811);
        const QString photo = dir_.filePath(name);
        image.save(photo);
        auto window = std::make_unique<SessionWindow>(settings_, HALVORN_STAGE_DIR "/", 1);
        window->resize(1200, 800);
        window->show();
        window->OpenImage(photo);
        window->RunCommand(CommandId::FinalProcess);
        if (!halvorn::testing::Settled(*window))
            return nullptr;
        return window;
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toLocal8Bit());
        UseNativeFileDialogs(false);
        LocalisationFolders folders;
        folders.applicationFolder = HALVORN_STAGE_DIR "/";
        folders.userDataFolder = dir_.filePath(QStringLiteral("user/")).toStdString();
        QDir().mkpath(QString::fromStdString(folders.userDataFolder));
        ProcessLocalisation().Start(folders);
        settings_.dataFolder = dir_.filePath(QStringLiteral("data/")).toStdString();
        QDir().mkpath(QString::fromStdString(settings_.dataFolder));
        settings_.material = halvorn::testing::PlainTestMaterial("Wood", "Test board");
        settings_.machineName = "Test Make";
        settings_.model.name = "Test Model";
        settings_.model.power = 40;
        settings_.model.maxSpeed = 20;
        settings_.model.dpi = 300;
        settings_.params.machineDpi = 300;
        settings_.units = "mm";
    }

    void theExportBurnsTheEngravingTheWindowShows() {
        // Before a final process the export is refused, as "Save Images..." is.
        {
            auto fresh = std::make_unique<SessionWindow>(settings_, HALVORN_STAGE_DIR "/", 2);
            SeenBox box;
            DialogScript script({Box(&box)});
            fresh->RunCommand(CommandId::ExportGcode);
            QVERIFY(script.AllRan());
            QCOMPARE(box.text, UiText(texts::kSaveRefused));
        }
        auto w = ProcessedWindow(QStringLiteral("dog.png"));
        QVERIFY(w);
        const Session& s = w->GetSession();
        const std::optional<GcodeResult> proposed = s.JobEstimate();
        QVERIFY(proposed && proposed->Ok());
        const InfoPanelFields& shown = w->InformationPanel()->Fields();
        QCOMPARE(shown.jobTime, JobTimeText(proposed->estimate.seconds));
        QVERIFY(QString::fromStdString(shown.jobExtent).endsWith(QStringLiteral(" mm)")));

        const QString out = QStringLiteral("dog (ENGR).gcode");
        SeenFileDialog seen;
        bool presetFlipH = true;
        {
            DialogScript script({GcodeOptions({{"overscan", QStringLiteral("1,5")},
                                               {"origin", QStringLiteral("2")},
                                               {"bidirectional", QStringLiteral("0")}},
                                              false, true, &presetFlipH),
                                 File(dir_.path(), out, &seen)});
            w->RunCommand(CommandId::ExportGcode);
            QVERIFY(script.AllRan());
            QCOMPARE(script.Unexpected(), 0);
        }
        QVERIFY(!presetFlipH);  // the record asks for no mirroring
        QCOMPARE(seen.name, out);
        QCOMPARE(seen.folder, dir_.path());
        QCOMPARE(seen.filters, QStringList{QStringLiteral("G-code (*.gcode)")});
        QCOMPARE(seen.suffix, QStringLiteral("gcode"));

        // The settings are the machine's from now on.
        const GcodeSettings stored =
            LoadGcodeSettings(settings_.dataFolder, "Test Make", s.WorkingSettings().model)
                .settings;
        QCOMPARE(stored.overscanMm, 1.5);
        QCOMPARE(stored.origin, GcodeOrigin::Centre);
        QVERIFY(!stored.bidirectional);
        QCOMPARE(shown.jobTime, JobTimeText(s.JobEstimate()->estimate.seconds));

        // Read back: each pixel of the engraving as the window shows it, turned upside down,
        // is burned at the record's power exactly when it is black.
        const std::string program = ReadText(dir_.filePath(out));
        QVERIFY(!program.empty());
        const PixelView engraved = s.ImageView(ImageKind::Engraved);
        const double pitch = 25.4 / s.WorkingSettings().params.imageDpiX;
        halvorn::testing::ReaderGrid grid;
        grid.width = engraved.width;
        grid.height = engraved.height;
        grid.pitchX = grid.pitchY = pitch;
        grid.originX = -engraved.width * pitch / 2;
        grid.originY = -engraved.height * pitch / 2;
        grid.overscan = 1.5;
        halvorn::testing::ReaderMachine machine;
        machine.maxFeed = 20 * 25.4 * 60;
        machine.rapidRate = stored.rapidRateMmPerMin;
        const halvorn::testing::ReadProgram read =
            halvorn::testing::ReadGrblProgram(program, grid, machine);
        QVERIFY2(read.faults.empty(), read.faults.empty() ? "" : read.faults.front().c_str());
        const double fullS = std::round(s.WorkingSettings().params.powerPercent * 10.0);
        int fired = 0;
        for (int y = 0; y < engraved.height; ++y) {
            const std::uint8_t* row = engraved.data + (engraved.height - 1 - y) * engraved.stride;
            for (int x = 0; x < engraved.width; ++x) {
                const double wanted = row[x] == 0 ? fullS : 0.0;
                fired += wanted > 0;
                QCOMPARE(read.burned[static_cast<std::size_t>(y * engraved.width + x)], wanted);
            }
        }
        QVERIFY(fired > 100);
    }

    void aRefusedValueKeepsTheDialogOpen() {
        auto w = ProcessedWindow(QStringLiteral("cat.png"));
        QVERIFY(w);
        SeenBox box;
        {
            DialogScript script(
                {GcodeOptions({{"overscan", QStringLiteral("far")}}, false, false), Box(&box),
                 [](QWidget* d) {
                     // Back in the dialog, whose defaults mend the value.
                     auto* dialog = qobject_cast<GcodeSettingsDialog*>(d);
                     QVERIFY(dialog);
                     QCOMPARE(qobject_cast<QLineEdit*>(dialog->RowWidget("overscan"))->text(),
                              QStringLiteral("far"));
                     dialog->ResetToDefault();
                     QCOMPARE(qobject_cast<QLineEdit*>(dialog->RowWidget("overscan"))->text(),
                              QStringLiteral("2.5"));
                     dialog->reject();
                 }});
            w->RunCommand(CommandId::ExportGcode);
            QVERIFY(script.AllRan());
            QCOMPARE(script.Unexpected(), 0);
        }
        QCOMPARE(box.caption, UiText(41500));
        QCOMPARE(box.text, QStringLiteral("Overscan (mm): enter a number from 0 to 100."));
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("cat (ENGR).gcode"))));
    }
};

QTEST_MAIN(SessionWindowGcodeTest)
#include "session_window_gcode_test.moc"
