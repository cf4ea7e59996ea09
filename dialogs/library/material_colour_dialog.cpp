#include "dialogs/library/material_colour_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/library/colour_preview_widget.h"
#include "dialogs/library/dialog_buttons.h"
#include "session/window/dialogs/centre_dialog.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

constexpr std::array<int, 5> kRowTexts{40626, 40627, 40628, 40629, 40630};
constexpr std::array<const char*, 5> kRowNames{"brightness", "contrast", "red", "green", "blue"};

}  // namespace

MaterialColourDialog::MaterialColourDialog(const AppSettings& settings, MaterialRecord& material,
                                           LibraryFolders folders, QWidget* parent)
    : QDialog(parent), material_(material), folders_(std::move(folders)), logic_(material) {
    setWindowTitle(UiText(40620));
    setObjectName(QStringLiteral("materialColourDialog"));

    preview_ = new ColourPreviewWidget(this);
    preview_->setObjectName(QStringLiteral("preview"));

    auto* group = new QGroupBox(UiText(40625), this);
    auto* grid = new QGridLayout(group);
    for (std::size_t i = 0; i < kColourRows.size(); ++i) {
        const ColourRow row = kColourRows[i];
        auto* slider = new QSlider(Qt::Horizontal, group);
        slider->setRange(kColourSliderMinimum, kColourSliderMaximum);
        slider->setObjectName(QLatin1String(kRowNames[i]) + QStringLiteral("Slider"));
        auto* value = new QLineEdit(group);
        value->setReadOnly(true);
        value->setMaximumWidth(64);
        value->setAlignment(Qt::AlignRight);
        value->setObjectName(QLatin1String(kRowNames[i]) + QStringLiteral("Value"));
        auto* label = new QLabel(UiText(kRowTexts[i]), group);
        label->setBuddy(slider);
        const int r = static_cast<int>(i);
        grid->addWidget(label, r, 0);
        grid->addWidget(slider, r, 1);
        grid->addWidget(value, r, 2);
        sliders_[i] = slider;
        values_[i] = value;
        connect(slider, &QSlider::valueChanged, this,
                [this, row](int position) { SliderMoved(row, position); });
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(UiText(40621), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    ok->setObjectName(QStringLiteral("okButton"));
    buttons->addButton(UiText(40622), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelButton"));
    QPushButton* toDefault = buttons->addButton(UiText(40623), QDialogButtonBox::ResetRole);
    toDefault->setObjectName(QStringLiteral("resetToDefault"));
    QPushButton* reset = buttons->addButton(UiText(40624), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("reset"));
    LeaveReturnToDefault({toDefault, reset});
    connect(buttons, &QDialogButtonBox::accepted, this, &MaterialColourDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MaterialColourDialog::reject);
    connect(toDefault, &QPushButton::clicked, this, &MaterialColourDialog::ResetToDefault);
    connect(reset, &QPushButton::clicked, this, &MaterialColourDialog::ResetValues);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(preview_, 0, Qt::AlignHCenter);
    layout->addWidget(group);
    layout->addWidget(buttons);

    surface_ = std::make_unique<ColourPreview>(material, settings, folders_.applicationFolder);
    ShowValues();
}

MaterialColourDialog::~MaterialColourDialog() = default;

QSlider* MaterialColourDialog::Slider(ColourRow row) const {
    return sliders_[static_cast<std::size_t>(row)];
}

QLineEdit* MaterialColourDialog::ValueEdit(ColourRow row) const {
    return values_[static_cast<std::size_t>(row)];
}

void MaterialColourDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreDialog(this);
    if (surface_->PictureMissing() && !warned_) {
        warned_ = true;
        // Shown once the dialog is on screen, so that the warning has the dialog as its owner.
        QTimer::singleShot(0, this,
                           [this] { QMessageBox::warning(this, UiText(40632), UiText(40631)); });
    }
}

void MaterialColourDialog::ShowValues() {
    updating_ = true;
    for (std::size_t i = 0; i < kColourRows.size(); ++i) {
        const double value = ColourValue(logic_.Current(), kColourRows[i]);
        sliders_[i]->setValue(ColourSliderPosition(value));
        values_[i]->setText(QString::fromStdString(ColourValueText(value)));
    }
    updating_ = false;
    preview_->SetPicture(surface_->Render(logic_.Current()), kColourPreviewSize,
                         kColourPreviewSize);
}

void MaterialColourDialog::SliderMoved(ColourRow row, int position) {
    if (updating_)
        return;
    logic_.SetFromSlider(row, position);
    ShowValues();
}

void MaterialColourDialog::ResetValues() {
    logic_.Reset();
    ShowValues();
}

void MaterialColourDialog::ResetToDefault() {
    if (logic_.ResetToDefault(folders_.ApplicationMaterialLibrary()))
        ShowValues();
}

void MaterialColourDialog::accept() {
    material_.colour = logic_.ColourText();
    QDialog::accept();
}

bool RunMaterialColourDialog(QWidget* parent, const AppSettings& settings, MaterialRecord& material,
                             const LibraryFolders& folders) {
    MaterialColourDialog dialog(settings, material, folders, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace halvorn
