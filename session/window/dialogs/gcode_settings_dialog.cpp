#include "session/window/dialogs/gcode_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "gcode/gcode_texts.h"
#include "session/window/dialogs/centre_dialog.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

constexpr int kMachine = 40611;  ///< "Machine: "
constexpr int kMirroring = 40234;
constexpr int kFlipHorizontally = 40235;
constexpr int kFlipVertically = 40236;
constexpr int kResetToDefault = 40704;
constexpr int kOk = 40690;
constexpr int kCancel = 40691;

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string StdText(int number) {
    return UiText(number).toStdString();
}

}  // namespace

GcodeSettingsDialog::GcodeSettingsDialog(const std::string& make, const std::string& model,
                                         const GcodeDialogValues& values,
                                         const GcodeSettings& defaults, GcodeDialogMode mode,
                                         QWidget* parent)
    : QDialog(parent), logic_(values.settings, defaults), values_(values) {
    const bool exporting = mode == GcodeDialogMode::Export;
    setWindowTitle(UiText(exporting ? gcode_texts::kExportTitle : gcode_texts::kSettingsCaption));
    setObjectName(QStringLiteral("gcodeSettingsDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* machine =
        new QLabel(UiText(kMachine) + Text(make) + QStringLiteral(" / ") + Text(model), this);
    QFont bold = machine->font();
    bold.setBold(true);
    machine->setFont(bold);
    layout->addWidget(machine);
    // Under the caption of the same name the settings need no title of their own.
    layout->addWidget(BuildRows(exporting ? UiText(gcode_texts::kSettingsCaption) : QString()));

    if (exporting) {
        auto* mirroring = new QGroupBox(UiText(kMirroring), this);
        auto* mirrorLayout = new QVBoxLayout(mirroring);
        flipH_ = new QCheckBox(UiText(kFlipHorizontally), mirroring);
        flipV_ = new QCheckBox(UiText(kFlipVertically), mirroring);
        flipH_->setChecked(values.flipHorizontal);
        flipV_->setChecked(values.flipVertical);
        mirrorLayout->addWidget(flipH_);
        mirrorLayout->addWidget(flipV_);
        layout->addWidget(mirroring);
    }

    auto* toDefault = new QPushButton(UiText(kResetToDefault), this);
    toDefault->setObjectName(QStringLiteral("resetToDefault"));
    toDefault->setAutoDefault(false);
    connect(toDefault, &QPushButton::clicked, this, &GcodeSettingsDialog::ResetToDefault);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(UiText(kOk), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    ok->setObjectName(QStringLiteral("okButton"));
    buttons->addButton(UiText(kCancel), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &GcodeSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GcodeSettingsDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(toDefault);
    bottom->addWidget(buttons, 1);
    layout->addLayout(bottom);
    ShowRows(logic_.Rows());
}

QWidget* GcodeSettingsDialog::BuildRows(const QString& title) {
    auto* group = new QGroupBox(title, this);
    auto* form = new QFormLayout(group);
    rows_ = logic_.Rows();
    for (const GcodeSettingRow& row : rows_) {
        const GcodeField& field = *row.field;
        RowWidgets w;
        const QString name = Text(field.key);
        QWidget* widget = nullptr;
        switch (field.kind) {
            case GcodeFieldKind::Number:
                widget = w.edit = new QLineEdit(group);
                w.edit->setMaxLength(24);
                break;
            case GcodeFieldKind::Switch:
                widget = w.box = new QCheckBox(UiText(field.label), group);
                break;
            case GcodeFieldKind::Choice:
                widget = w.choices = new QComboBox(group);
                for (const int text : field.choiceTexts)
                    w.choices->addItem(UiText(text));
                break;
        }
        widget->setObjectName(name);
        if (w.box) {
            form->addRow(widget);
        } else {
            auto* label = new QLabel(UiText(field.label), group);
            label->setBuddy(widget);
            form->addRow(label, widget);
        }
        widgets_.push_back(w);
    }
    return group;
}

QWidget* GcodeSettingsDialog::RowWidget(std::string_view key) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].field->key == key) {
            const RowWidgets& w = widgets_[i];
            if (w.edit)
                return w.edit;
            if (w.box)
                return w.box;
            return w.choices;
        }
    }
    return nullptr;
}

std::vector<GcodeSettingRow> GcodeSettingsDialog::ShownRows() const {
    std::vector<GcodeSettingRow> rows = rows_;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowWidgets& w = widgets_[i];
        if (w.edit)
            rows[i].text = w.edit->text().toStdString();
        if (w.box)
            rows[i].on = w.box->isChecked();
        if (w.choices)
            rows[i].choice = w.choices->currentIndex();
    }
    return rows;
}

void GcodeSettingsDialog::ShowRows(const std::vector<GcodeSettingRow>& rows) {
    for (std::size_t i = 0; i < rows.size() && i < widgets_.size(); ++i) {
        const RowWidgets& w = widgets_[i];
        if (w.edit)
            w.edit->setText(QString::fromStdString(rows[i].text));
        if (w.box)
            w.box->setChecked(rows[i].on);
        if (w.choices)
            w.choices->setCurrentIndex(rows[i].choice);
    }
}

void GcodeSettingsDialog::ResetToDefault() {
    ShowRows(logic_.DefaultRows());
}

void GcodeSettingsDialog::accept() {
    const GcodeSettingsLogic::Reading reading = logic_.Read(ShownRows(), StdText);
    if (!reading.settings) {
        QMessageBox::warning(this, UiText(gcode_texts::kSettingsCaption),
                             QString::fromStdString(reading.message));
        if (reading.row >= 0) {
            const RowWidgets& w = widgets_[static_cast<std::size_t>(reading.row)];
            if (w.edit) {
                w.edit->setFocus();
                w.edit->selectAll();
            }
        }
        return;
    }
    values_.settings = *reading.settings;
    if (flipH_) {
        values_.flipHorizontal = flipH_->isChecked();
        values_.flipVertical = flipV_->isChecked();
    }
    QDialog::accept();
}

void GcodeSettingsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreDialog(this);
}

std::optional<GcodeSettings> EditGcodeSettings(QWidget* parent, const std::string& make,
                                               const std::string& model,
                                               const GcodeSettings& settings,
                                               const GcodeSettings& defaults) {
    GcodeSettingsDialog dialog(make, model, {settings, false, false}, defaults,
                               GcodeDialogMode::Settings, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Values().settings;
}

}  // namespace halvorn
