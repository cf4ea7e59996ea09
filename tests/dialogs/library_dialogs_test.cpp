// The library dialogs on the offscreen platform, with the shipped libraries and a real session.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "dialogs/library/colour_preview_widget.h"
#include "dialogs/library/machine_properties_dialog.h"
#include "dialogs/library/material_colour_dialog.h"
#include "dialogs/library/select_material_dialog.h"
#include "dialogs/library/system_preferences_dialog.h"
#include "documents/initialise_settings.h"
#include "documents/localisation/text_by_number.h"
#include "documents/machine_library.h"
#include "documents/material_library.h"
#include "documents/preferences_file.h"
#include "documents/text_values.h"
#include "gcode/gcode_settings_file.h"
#include "session/core/session.h"
#include "session/window/dialogs/gcode_settings_dialog.h"
#include "session/window/info_panel.h"
#include "session/window/session_status_bar.h"
#include "session/window/session_window.h"
#include "session/window/ui_text.h"
#include "tests/dialogs/dialog_test_support.h"
#include "tests/session/window_test_support.h"

using namespace halvorn;
using halvorn::testing::Settled;

namespace {

const std::string kStage = std::string(HALVORN_STAGE_DIR) + "/";
const std::string kPhoto = std::string(HALVORN_TEST_DATA_DIR) + "/photos/coffee.png";

/// Runs `act` on the next modal widget of type T as soon as it is shown (polled from the event
/// loop). Whatever modal is still open after 10 seconds is rejected, so a test never hangs.
template <typename T>
void WhenModal(std::function<void(T*)> act) {
    auto* poll = new QTimer(qApp);
    auto* started = new QElapsedTimer;
    started->start();
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, started, act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            delete started;
            act(w);
            // A failed check inside `act` returns early: close the dialog so the test ends.
            if (QTest::currentTestFailed()) {
                if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    open->reject();
            }
        } else if (started->elapsed() > 10000) {
            poll->stop();
            poll->deleteLater();
            delete started;
            if (auto* any = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                any->reject();
        }
    });
    poll->start(10);
}

template <typename T>
T* Child(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QLatin1String(name));
    if (!child)
        qWarning("no child %s", name);
    return child;
}

/// The first list row whose material differs from `current` in its parameters' gamma.
int RowWithOtherGamma(const SelectMaterialLogic& logic, const AppSettings& settings) {
    for (int r = 0; r < static_cast<int>(logic.Rows().size()); ++r) {
        const MaterialRecord* m = logic.MaterialAt(r);
        ProcessParameters p;
        if (m && MaterialParameters(*m, p) && p.gamma != settings.params.gamma &&
            m->name != settings.material.name)
            return r;
    }
    return -1;
}

}  // namespace

class LibraryDialogsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<testing::TempFolder> user_;
    AppSettings settings_;
    LibraryFolders folders_;

  private slots:
    void initTestCase() {
        testing::TempFolder languageHome;
        ProcessLocalisation().Start({kStage, languageHome.Path()});
        QCOMPARE(UiText(40730), QStringLiteral("Select Material"));
    }

    void init() {
        // A first start: the shipped libraries copied into a fresh user folder.
        user_ = std::make_unique<testing::TempFolder>();
        settings_ = AppSettings{};
        const InitialiseResult r =
            InitialiseSettings(settings_, "HV_ENU", SettingsFolders{kStage, user_->Path()});
        QVERIFY(r.ok);
        folders_ = LibraryFolders{kStage, user_->Path(), "HV_ENU"};
    }

    void cleanup() { user_.reset(); }

    void choosingAMaterialInASessionTakesItsDefaults() {
        SessionWindow window(settings_, kStage, 1);
        Session& session = window.GetSession();
        session.SetSurfaceSeed(7);
        window.OpenImage(QString::fromStdString(kPhoto));
        QVERIFY(Settled(window));
        QVERIFY(session.HasImage());
        const std::vector<std::uint8_t> grayBefore = session.GrayPixels();
        QSignalSpy histogram(&window, &SessionWindow::histogramChanged);
        AppSettings working = session.WorkingSettings();
        MaterialRecord chosen;
        WhenModal<SelectMaterialDialog>([&](SelectMaterialDialog* d) {
            const int row = RowWithOtherGamma(d->Logic(), working);
            QVERIFY(row >= 0);
            chosen = *d->Logic().MaterialAt(row);
            d->SelectRow(row);
            QTest::mouseClick(Child<QPushButton>(d, "okButton"), Qt::LeftButton);
        });
        QVERIFY(RunSelectMaterialDialog(nullptr, working, folders_));
        QCOMPARE(working.material, chosen);

        // What the frame does with the result.
        window.SelectMaterial(working.material);
        QVERIFY(Settled(window));
        ProcessParameters expected;
        QVERIFY(MaterialParameters(chosen, expected));
        QCOMPARE(session.WorkingSettings().material, chosen);
        QCOMPARE(session.WorkingSettings().params.gamma, expected.gamma);
        // Committed with the material's defaults; the panel's reload that follows writes its
        // values (power and speed truncated, an odd extent) into the working copy once more.
        QCOMPARE(session.CommittedSettings().material, chosen);
        QCOMPARE(session.CommittedSettings().params.gamma, expected.gamma);
        QCOMPARE(session.WorkingSettings().params.powerPercent,
                 std::trunc(session.CommittedSettings().params.powerPercent));
        QVERIFY(session.GrayPixels() != grayBefore);
        QVERIFY(session.HasImageOf(ImageKind::Simulated));
        QCOMPARE(histogram.count(), 1);  // the parameter panel takes the new histogram
        QCOMPARE(window.StatusBar()->PartText(1),
                 QStringLiteral("\t") + QString::fromStdString(chosen.type) +
                     QStringLiteral(" \u25CF ") + QString::fromStdString(chosen.name));
    }

    void headingAndSpacingRowsSelectTheNextMaterial() {
        SelectMaterialDialog d(settings_, folders_);
        d.show();
        const auto& rows = d.Logic().Rows();
        int spacing = -1;
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
            if (rows[static_cast<std::size_t>(r)].text.empty())
                spacing = r;
        QVERIFY(spacing > 0);
        auto* list = Child<QListWidget>(&d, "materialList");
        d.SelectRow(spacing);
        QCOMPARE(d.SelectedRow(), spacing + 2);
        QCOMPARE(Child<QLineEdit>(&d, "materialName")->text(),
                 QString::fromStdString(d.Logic().MaterialAt(spacing + 2)->name));
        QCOMPARE(Child<QLineEdit>(&d, "imageName")->text(),
                 QString::fromStdString("MATERIAL/" + d.Logic().MaterialAt(spacing + 2)->image));
        // The cursor keys pass the heading and spacing rows in both directions.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(d.SelectedRow(), spacing - 1);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(d.SelectedRow(), spacing + 2);
        // A click on the spacing row selects the first material below it.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(spacing)).center());
        QTRY_COMPARE_WITH_TIMEOUT(d.SelectedRow(), spacing + 2, 5000);
        QCOMPARE(list->currentRow(), spacing + 2);
        // The current material was selected when the dialog opened; "Reset to Current" goes back.
        QVERIFY(d.Logic().InitialRow() >= 0);
        QTest::mouseClick(Child<QPushButton>(&d, "resetToCurrent"), Qt::LeftButton);
        QCOMPARE(d.SelectedRow(), d.Logic().InitialRow());
        d.reject();
    }

    void defaultEntryAsCurrentSelectsNothing() {
        settings_.material.isDefault = true;
        settings_.material.name = "Only Shipped";
        SelectMaterialDialog d(settings_, folders_);
        d.show();
        QCOMPARE(d.SelectedRow(), -1);
        QTest::mouseClick(Child<QPushButton>(&d, "resetToCurrent"), Qt::LeftButton);
        QCOMPARE(d.SelectedRow(), -1);
        const AppSettings before = settings_;
        QTest::mouseClick(Child<QPushButton>(&d, "okButton"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(settings_ == before);
    }

    void cancelAfterModifyKeepsTheLibraryChange() {
        const MaterialRecord before = settings_.material;
        SelectMaterialDialog d(settings_, folders_);
        d.show();
        const int row = d.Logic().InitialRow();
        QVERIFY(row >= 0);
        MaterialColour changed = ParseMaterialColour(d.Logic().MaterialAt(row)->colour);
        changed.brightness = 0.25;
        changed.green = -0.37;
        const std::string text = FormatMaterialColour(changed);
        QVERIFY(text.find("B:0.250,") == 0 && text.find(",G:-0.370,") != std::string::npos);
        WhenModal<MaterialColourDialog>([](MaterialColourDialog* c) {
            c->Slider(ColourRow::Brightness)->setValue(25);
            c->Slider(ColourRow::Green)->setValue(-37);
            QCOMPARE(c->ValueEdit(ColourRow::Green)->text(), QStringLiteral("-0.37"));
            c->accept();
        });
        QTest::mouseClick(Child<QPushButton>(&d, "modifyMaterial"), Qt::LeftButton);
        QCOMPARE(d.Logic().MaterialAt(row)->colour, text);
        d.reject();
        QVERIFY(settings_.material == before);
        MaterialRecord stored;
        QVERIFY(FindMaterial(folders_.UserMaterialLibrary(), before.name, false, stored));
        QCOMPARE(stored.colour, text);

        // OK after a modification hands the changed material over.
        SelectMaterialDialog again(settings_, folders_);
        again.show();
        QCOMPARE(again.Logic().MaterialAt(row)->colour, text);
        again.accept();
        QCOMPARE(settings_.material.colour, text);
    }

    void returnAfterAnInnerButtonPressesOk_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("opensDialog");
        QTest::newRow("Select Material, after the colour dialog") << "material"
                                                                  << "modifyMaterial" << true;
        QTest::newRow("Select Material, after Reset to Current") << "material"
                                                                 << "resetToCurrent" << false;
        QTest::newRow("System Preferences, after Select Default Material")
            << "preferences"
            << "selectDefaultMaterial" << true;
        QTest::newRow("System Preferences, after Select Default Machine")
            << "preferences"
            << "selectDefaultMachine" << true;
        QTest::newRow("Material colour, after Default") << "colour"
                                                        << "resetToDefault" << false;
    }

    void returnAfterAnInnerButtonPressesOk() {
        QFETCH(QString, dialog);
        QFETCH(QString, button);
        QFETCH(bool, opensDialog);
        MaterialRecord material = settings_.material;
        std::unique_ptr<QDialog> d;
        if (dialog == QStringLiteral("material"))
            d = std::make_unique<SelectMaterialDialog>(settings_, folders_);
        else if (dialog == QStringLiteral("preferences"))
            d = std::make_unique<SystemPreferencesDialog>(settings_, folders_);
        else
            d = std::make_unique<MaterialColourDialog>(settings_, material, folders_);
        d->show();
        QApplication::setActiveWindow(d.get());
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        auto* pressed = Child<QPushButton>(d.get(), button.toLatin1().constData());
        QVERIFY(pressed);
        pressed->setFocus();
        if (opensDialog)
            WhenModal<QDialog>([](QDialog* inner) { inner->accept(); });
        QTest::keyClick(pressed, Qt::Key_Space);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        // Return now must close the dialog with OK, not use the button once more: whatever it
        // opens instead is closed after a while, so that the test fails rather than hangs.
        bool reopened = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [&reopened] {
            if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                reopened = true;
                open->reject();
            }
        });
        guard.start(500);
        // The dialog is active again as the inner one leaves it, with its focus where it was.
        QApplication::setActiveWindow(d.get());
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && d->isAncestorOf(focus));
        QTest::keyClick(focus, Qt::Key_Return);
        QVERIFY(!reopened);
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Accepted));
    }

    void colourDialogCancelAndResets() {
        MaterialRecord m = settings_.material;
        m.colour = "B:0.5";
        MaterialColourDialog d(settings_, m, folders_);
        d.show();
        QCOMPARE(d.Slider(ColourRow::Brightness)->value(), 50);
        QCOMPARE(d.ValueEdit(ColourRow::Contrast)->text(), QStringLiteral("0.00"));
        QVERIFY(!d.Preview().Picture().isNull());
        const QImage before = d.Preview().Picture();
        d.Slider(ColourRow::Blue)->setValue(-80);
        QVERIFY(d.Preview().Picture() != before);
        QTest::mouseClick(Child<QPushButton>(&d, "reset"), Qt::LeftButton);
        QCOMPARE(d.Slider(ColourRow::Blue)->value(), 0);
        QCOMPARE(d.Preview().Picture(), before);
        // The shipped entry of the same name and type holds the default colour.
        MaterialRecord shipped;
        QVERIFY(FindMaterial(folders_.ApplicationMaterialLibrary(), m.name, true, shipped));
        QTest::mouseClick(Child<QPushButton>(&d, "resetToDefault"), Qt::LeftButton);
        QCOMPARE(d.Logic().Current(), ParseMaterialColour(shipped.colour));
        d.reject();
        QCOMPARE(m.colour, std::string("B:0.5"));
    }

    void colourDialogWarnsOfAMissingPicture() {
        MaterialRecord m = settings_.material;
        m.image = "missing.bmp";
        m.imageType = 0;
        m.data.clear();  // the settings' parameters: a picture surface
        m.colour.clear();
        settings_.params.surfaceSource = 0;
        QString warning;
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            warning = box->text();
            box->accept();
        });
        MaterialColourDialog d(settings_, m, folders_);
        d.show();
        QTRY_VERIFY_WITH_TIMEOUT(!warning.isEmpty(), 5000);
        QCOMPARE(warning, UiText(40631));
        QVERIFY(d.Preview().Picture().isNull());
        d.Slider(ColourRow::Contrast)->setValue(-10);
        d.accept();
        QCOMPARE(m.colour, std::string("B:0.000,C:-0.100,R:0.000,G:0.000,BL:0.000"));
    }

    void choosingAMachineCommits() {
        SessionWindow window(settings_, kStage, 1);
        Session& session = window.GetSession();
        window.OpenImage(QString::fromStdString(kPhoto));
        QVERIFY(Settled(window));
        QVERIFY(session.HasImage());
        AppSettings working = session.WorkingSettings();
        working.model.power = 77.0f;  // a value in use that the library does not hold
        session.MutableWorkingSettings() = working;
        MachineModel chosen;
        std::string make;
        WhenModal<MachinePropertiesDialog>([&](MachinePropertiesDialog* d) {
            QCOMPARE(Child<QLineEdit>(d, "power")->text(), QStringLiteral("77"));
            QVERIFY(!Child<QPushButton>(d, "resetToDefault")->isVisible());
            QVERIFY(!Child<QPushButton>(d, "resolutionsAdd")->isVisible());
            // A make: the notice, and the dialog stays open.
            d->Tree()->setCurrentItem(nullptr);
            QTreeWidgetItem* makeItem = d->ItemFor({0, -1});
            QVERIFY(makeItem);
            d->Tree()->clearSelection();
            QString notice;
            WhenModal<QMessageBox>([&](QMessageBox* box) {
                notice = box->text();
                box->accept();
            });
            // Selecting a make moves to its first model; a make stays selected when set
            // without signals, as a click on an empty make would leave it.
            {
                const QSignalBlocker block(d->Tree());
                d->Tree()->setCurrentItem(makeItem);
            }
            d->accept();
            QCOMPARE(notice, UiText(40727));
            QVERIFY(d->isVisible());
            // The last model of the last make with models.
            const auto& makes = d->Logic().Makes();
            const int m = static_cast<int>(makes.size()) - 1;
            const int k = static_cast<int>(makes.back().models.size()) - 1;
            d->Tree()->setCurrentItem(d->ItemFor({m, k}));
            make = makes.back().name;
            chosen = makes.back().models.back();
            QCOMPARE(Child<QLineEdit>(d, "model")->text(), QString::fromStdString(chosen.name));
            QTest::mouseClick(Child<QPushButton>(d, "okButton"), Qt::LeftButton);
        });
        QVERIFY(
            RunMachinePropertiesDialog(nullptr, working, MachineDialogMode::Selection, folders_));
        QCOMPARE(working.machineName, make);
        QCOMPARE(working.model.name, chosen.name);
        QCOMPARE(working.model.dpi, chosen.dpi);

        window.SelectMachine(working.machineName, working.model);
        QVERIFY(Settled(window));
        QCOMPARE(session.CommittedSettings().machineName, make);
        QCOMPARE(session.CommittedSettings().model, working.model);
        QCOMPARE(session.WorkingSettings().params.machineDpi, float(chosen.dpi));
        QVERIFY(!session.Modified());
        const InfoPanelFields& info = window.InformationPanel()->Fields();
        QCOMPARE(info.machine,
                 make + ": " + chosen.name + " (" + FormatReal(chosen.power, 0) + ")");
        QCOMPARE(info.machineDpi, std::to_string(chosen.dpi));
        QVERIFY(window.StatusBar()->PartText(2).contains(QString::fromStdString(chosen.name)));
    }

    void editingModeWritesTheLibrary() {
        settings_.units = "mm";
        MachinePropertiesDialog d(settings_, MachineDialogMode::Editing, folders_);
        d.show();
        const std::optional<MachineItem> current = d.SelectedItem();
        QVERIFY(current && current->IsModel());
        const std::string make = d.Logic().Makes()[static_cast<std::size_t>(current->make)].name;
        const std::string model = settings_.model.name;
        QCOMPARE(Child<QLineEdit>(&d, "maxSpeed")->text(),
                 QString::fromStdString(FormatReal(settings_.model.maxSpeed * 25.4, 2)));
        Child<QLineEdit>(&d, "power")->setText(QStringLiteral("33"));
        Child<QLineEdit>(&d, "resolutionsEntry")->setText(QStringLiteral("777"));
        QTest::mouseClick(Child<QPushButton>(&d, "resolutionsAdd"), Qt::LeftButton);
        auto* resolutions = Child<QListWidget>(&d, "resolutionsList");
        QCOMPARE(resolutions->item(resolutions->count() - 1)->text(), QStringLiteral("777"));
        resolutions->setCurrentRow(resolutions->count() - 1);
        QTest::mouseClick(Child<QPushButton>(&d, "resolutionsUse"), Qt::LeftButton);
        QCOMPARE(Child<QLineEdit>(&d, "dpi")->text(), QStringLiteral("777"));
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(settings_.model.power, 33.0f);
        QCOMPARE(settings_.model.dpi, 777);
        MachineModel stored;
        QVERIFY(FindMachineModel(folders_.UserMachineLibrary(), make, false, model, stored));
        QCOMPARE(stored.power, 33.0f);
        QCOMPARE(stored.dpi, 777);
        QVERIFY(std::count(stored.resolutions.begin(), stored.resolutions.end(), 777) == 1);

        // "Reset to Default" brings the shipped values back into the fields (not the file).
        MachinePropertiesDialog again(settings_, MachineDialogMode::Editing, folders_);
        again.show();
        MachineModel shipped;
        QVERIFY(FindMachineModel(folders_.UserMachineLibrary(), make, true, model, shipped));
        QTest::mouseClick(Child<QPushButton>(&again, "resetToDefault"), Qt::LeftButton);
        QCOMPARE(Child<QLineEdit>(&again, "power")->text(),
                 QString::fromStdString(FormatReal(shipped.power, 0)));
        again.reject();
        QVERIFY(FindMachineModel(folders_.UserMachineLibrary(), make, false, model, stored));
        QCOMPARE(stored.power, 33.0f);
    }

    void gcodeSettingsAreStoredOnlyOnOk() {
        const std::string path = user_->Path() + std::string(kGcodeSettingsFileName);
        const auto edit = [](const QString& overscan) {
            WhenModal<GcodeSettingsDialog>([overscan](GcodeSettingsDialog* g) {
                QVERIFY(!g->FlipHorizontalBox());  // no mirroring outside the export
                qobject_cast<QLineEdit*>(g->RowWidget("overscan"))->setText(overscan);
                g->accept();
            });
        };
        for (const bool ok : {false, true}) {
            MachinePropertiesDialog d(settings_, MachineDialogMode::Selection, folders_);
            d.show();
            auto* button = Child<QPushButton>(&d, "gcodeSettings");
            QVERIFY(button->isEnabled());
            edit(QStringLiteral("7"));
            QTest::mouseClick(button, Qt::LeftButton);
            // Opened again, the dialog starts from what was kept.
            WhenModal<GcodeSettingsDialog>([](GcodeSettingsDialog* g) {
                QCOMPARE(qobject_cast<QLineEdit*>(g->RowWidget("overscan"))->text(),
                         QStringLiteral("7"));
                g->reject();
            });
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(!QFile::exists(QString::fromStdString(path)));
            if (!ok) {
                d.reject();
                QVERIFY(!QFile::exists(QString::fromStdString(path)));
                continue;
            }
            d.accept();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        const GcodeSettingsRead read =
            ReadGcodeSettings(path, settings_.machineName, settings_.model.name, {});
        QCOMPARE(read.status, GcodeSettingsRead::Status::Stored);
        QCOMPARE(read.settings.overscanMm, 7.0);
    }

    void preferencesOkWritesAndEverySessionFollows() {
        AppSettings frame = settings_;
        frame.engravedExtension = "tiff";
        SessionWindow first(frame, kStage, 1);
        SessionWindow second(frame, kStage, 2);
        WhenModal<SystemPreferencesDialog>([](SystemPreferencesDialog* d) {
            auto* engraved = Child<QComboBox>(d, "engravedExtension");
            QCOMPARE(engraved->currentText(), QStringLiteral("tif"));
            QCOMPARE(engraved->findText(QStringLiteral("jpg")), -1);
            QCOMPARE(Child<QComboBox>(d, "grayExtension")->findText(QStringLiteral("jpg")), 1);
            Child<QCheckBox>(d, "showDpiMismatch")->setChecked(false);
            Child<QCheckBox>(d, "neverMirror")->setChecked(true);
            Child<QComboBox>(d, "units")->setCurrentIndex(2);
            QTest::mouseClick(Child<QPushButton>(d, "okButton"), Qt::LeftButton);
        });
        QVERIFY(RunSystemPreferencesDialog(nullptr, frame, folders_));
        QCOMPARE(frame.engravedExtension, std::string("tif"));
        QCOMPARE(frame.units, std::string("mm"));
        QVERIFY(!frame.showDpiMismatch);

        // What the frame does after OK.
        QVERIFY(WritePreferences(PreferencesPath(frame), frame));
        for (SessionWindow* w : {&first, &second})
            w->ApplySettingsChange(frame);
        for (SessionWindow* w : {&first, &second}) {
            QVERIFY(!w->GetSession().WorkingSettings().showDpiMismatch);
            QVERIFY(w->GetSession().WorkingSettings().neverMirror);
        }
        AppSettings read;
        QVERIFY(ReadPreferences(PreferencesPath(frame), read));
        QVERIFY(!read.showDpiMismatch);
        QCOMPARE(read.engravedExtension, std::string("tif"));
        QCOMPARE(read.units, std::string("mm"));
    }

    void preferencesCancelKeepsTheFrameSettings() {
        AppSettings frame = settings_;
        frame.params.imageDpiX = 254.0f;
        frame.params.imageDpiY = 72.0f;
        frame.params.machineDpi = 600.0f;
        const AppSettings before = frame;
        SystemPreferencesDialog d(frame, folders_);
        d.show();
        const QString description = Child<QLineEdit>(&d, "machineDescription")->text();
        QCOMPARE(description,
                 QString::fromStdString(FormatReal(frame.model.power, 0)) +
                     QStringLiteral(" Watts ● ") +
                     QString::fromStdString(frame.machineName + " ● " + frame.model.name));
        // A new default machine (editing mode writes the library) ...
        WhenModal<MachinePropertiesDialog>([](MachinePropertiesDialog* m) {
            Child<QLineEdit>(m, "power")->setText(QStringLiteral("42"));
            m->accept();
        });
        QTest::mouseClick(Child<QPushButton>(&d, "selectDefaultMachine"), Qt::LeftButton);
        QCOMPARE(d.Working().model.power, 42.0f);
        QVERIFY(Child<QLineEdit>(&d, "machineDescription")->text().startsWith("42 Watts"));
        // ... and a new default material.
        MaterialRecord chosen;
        WhenModal<SelectMaterialDialog>([&](SelectMaterialDialog* s) {
            const int row = RowWithOtherGamma(s->Logic(), before);
            QVERIFY(row >= 0);
            chosen = *s->Logic().MaterialAt(row);
            s->SelectRow(row);
            s->accept();
        });
        QTest::mouseClick(Child<QPushButton>(&d, "selectDefaultMaterial"), Qt::LeftButton);
        QCOMPARE(d.Working().material, chosen);
        ProcessParameters expected;
        QVERIFY(MaterialParameters(chosen, expected));
        QCOMPARE(d.Working().params.gamma, expected.gamma);
        QCOMPARE(d.Working().params.machineDpi, 600.0f);
        QCOMPARE(d.Working().params.imageDpiY, 254.0f);
        QCOMPARE(Child<QLineEdit>(&d, "materialDescription")->text(),
                 QString::fromStdString(chosen.type + " ● " + chosen.name));
        d.reject();
        QVERIFY(frame == before);
        MachineModel stored;
        QVERIFY(FindMachineModel(folders_.UserMachineLibrary(), frame.machineName, false,
                                 frame.model.name, stored));
        QCOMPARE(stored.power, 42.0f);  // the library write stays
    }
};

QTEST_MAIN(LibraryDialogsTest)
#include "library_dialogs_test.moc"
