#include "dialogs/library/system_preferences_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/library/dialog_buttons.h"
#include "dialogs/library/dialog_texts.h"
#include "dialogs/library/machine_properties_dialog.h"
#include "dialogs/library/select_material_dialog.h"
#include "session/window/dialogs/centre_dialog.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

QComboBox* Choices(QWidget* parent, const std::vector<std::string>& entries, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (const std::string& e : entries)
        box->addItem(QString::fromStdString(e));
    return box;
}

QCheckBox* Switch(QWidget* parent, int text, const char* name) {
    auto* box = new QCheckBox(UiText(text), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

}  // namespace

SystemPreferencesDialog::SystemPreferencesDialog(AppSettings& settings, LibraryFolders folders,
                                                 QWidget* parent)
    : QDialog(parent), settings_(settings), working_(settings), folders_(std::move(folders)) {
    setWindowTitle(UiText(40640));
    setObjectName(QStringLiteral("systemPreferencesDialog"));
    for (const int n : {40653, 40654, 40655})
        unitTexts_.push_back(UiText(n).toStdString());

    auto* selectMachine = new QPushButton(UiText(40641), this);
    selectMachine->setObjectName(QStringLiteral("selectDefaultMachine"));
    auto* selectMaterial = new QPushButton(UiText(40642), this);
    selectMaterial->setObjectName(QStringLiteral("selectDefaultMaterial"));
    LeaveReturnToDefault({selectMachine, selectMaterial});
    machine_ = new QLineEdit(this);
    machine_->setObjectName(QStringLiteral("machineDescription"));
    machine_->setReadOnly(true);
    machine_->setMinimumWidth(380);
    material_ = new QLineEdit(this);
    material_->setObjectName(QStringLiteral("materialDescription"));
    material_->setReadOnly(true);
    auto* defaults = new QGridLayout;
    defaults->addWidget(selectMachine, 0, 0);
    defaults->addWidget(machine_, 0, 1);
    defaults->addWidget(selectMaterial, 1, 0);
    defaults->addWidget(material_, 1, 1);

    engraved_ = Choices(this, EngravedExtensionEntries(), "engravedExtension");
    gray_ = Choices(this, ImageExtensionEntries(), "grayExtension");
    simulated_ = Choices(this, ImageExtensionEntries(), "simulatedExtension");
    original_ = Choices(this, ImageExtensionEntries(), "originalExtension");
    units_ = Choices(this, unitTexts_, "units");
    auto* extensions = new QGroupBox(UiText(40645), this);
    auto* extensionForm = new QFormLayout(extensions);
    extensionForm->addRow(UiText(40646), engraved_);
    extensionForm->addRow(UiText(40647), gray_);
    extensionForm->addRow(UiText(40648), simulated_);
    extensionForm->addRow(UiText(40649), original_);
    auto* unitGroup = new QGroupBox(UiText(40650), this);
    auto* unitForm = new QFormLayout(unitGroup);
    unitForm->addRow(UiText(40651), units_);

    dpiMismatch_ = Switch(this, 40778, "showDpiMismatch");
    neverMirror_ = Switch(this, 40782, "neverMirror");
    showSplit_ = Switch(this, 40783, "showSplit");
    showInteractive_ = Switch(this, 40784, "showInteractive");
    auto* switches = new QVBoxLayout;
    switches->addWidget(unitGroup);
    for (QCheckBox* box : {dpiMismatch_, neverMirror_, showSplit_, showInteractive_})
        switches->addWidget(box);
    switches->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(extensions, 1);
    middle->addLayout(switches, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(UiText(40643), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    ok->setObjectName(QStringLiteral("okButton"));
    buttons->addButton(UiText(40644), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(defaults);
    layout->addLayout(middle);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &SystemPreferencesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SystemPreferencesDialog::reject);
    connect(selectMachine, &QPushButton::clicked, this,
            &SystemPreferencesDialog::SelectDefaultMachine);
    connect(selectMaterial, &QPushButton::clicked, this,
            &SystemPreferencesDialog::SelectDefaultMaterial);

    std::vector<std::string> masterUnits;
    for (const int n : {40653, 40654, 40655})
        masterUnits.push_back(BuiltInUiText(n).toStdString());
    const PreferencesChoices c = ChoicesFor(working_, unitTexts_, masterUnits);
    engraved_->setCurrentIndex(c.engraved);
    gray_->setCurrentIndex(c.gray);
    simulated_->setCurrentIndex(c.simulated);
    original_->setCurrentIndex(c.original);
    units_->setCurrentIndex(c.units);
    dpiMismatch_->setChecked(c.showDpiMismatch);
    neverMirror_->setChecked(c.neverMirror);
    showSplit_->setChecked(c.showSplit);
    showInteractive_->setChecked(c.showInteractive);
    ShowDescriptions();
}

void SystemPreferencesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreDialog(this);
}

void SystemPreferencesDialog::ShowDescriptions() {
    machine_->setText(
        QString::fromStdString(MachineDescription(UiText(texts::kMachineDescription).toStdString(),
                                                  UiText(texts::kWatts).toStdString(), working_)));
    material_->setText(QString::fromStdString(
        MaterialDescription(UiText(texts::kMaterialDescription).toStdString(), working_.material)));
}

void SystemPreferencesDialog::SelectDefaultMachine() {
    if (RunMachinePropertiesDialog(this, working_, MachineDialogMode::Editing, folders_))
        ShowDescriptions();
}

void SystemPreferencesDialog::SelectDefaultMaterial() {
    if (!RunSelectMaterialDialog(this, working_, folders_))
        return;
    TakeDefaultMaterial(working_, working_.material);
    ShowDescriptions();
}

void SystemPreferencesDialog::accept() {
    PreferencesChoices c;
    c.engraved = engraved_->currentIndex();
    c.gray = gray_->currentIndex();
    c.simulated = simulated_->currentIndex();
    c.original = original_->currentIndex();
    c.units = units_->currentIndex();
    c.showDpiMismatch = dpiMismatch_->isChecked();
    c.neverMirror = neverMirror_->isChecked();
    c.showSplit = showSplit_->isChecked();
    c.showInteractive = showInteractive_->isChecked();
    ApplyChoices(c, unitTexts_, working_);
    settings_ = working_;
    QDialog::accept();
}

bool RunSystemPreferencesDialog(QWidget* parent, AppSettings& settings,
                                const LibraryFolders& folders) {
    SystemPreferencesDialog dialog(settings, folders, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool RunSystemPreferencesDialog(QWidget* parent, AppSettings& settings) {
    return RunSystemPreferencesDialog(parent, settings, CurrentLibraryFolders(settings));
}

}  // namespace halvorn
