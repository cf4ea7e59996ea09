#include "session/window/dialogs/save_options_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "session/window/dialogs/centre_dialog.h"
#include "session/window/ui_text.h"

namespace halvorn {

SaveOptionsDialog::SaveOptionsDialog(bool mirrorEnabled, bool neverMirror, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(UiText(40228));
    auto* layout = new QVBoxLayout(this);
    auto* images = new QGroupBox(UiText(40229), this);
    auto* imageLayout = new QVBoxLayout(images);
    engraved_ = new QRadioButton(UiText(40230), images);
    grayscale_ = new QRadioButton(UiText(40231), images);
    simulated_ = new QRadioButton(UiText(40232), images);
    original_ = new QRadioButton(UiText(40233), images);
    for (QRadioButton* b : {engraved_, grayscale_, simulated_, original_})
        imageLayout->addWidget(b);
    engraved_->setChecked(true);
    layout->addWidget(images);

    auto* mirroring = new QGroupBox(UiText(40234), this);
    auto* mirrorLayout = new QVBoxLayout(mirroring);
    flipH_ = new QCheckBox(UiText(40235), mirroring);
    flipV_ = new QCheckBox(UiText(40236), mirroring);
    flipH_->setChecked(mirrorEnabled && !neverMirror);
    mirrorLayout->addWidget(flipH_);
    mirrorLayout->addWidget(flipV_);
    layout->addWidget(mirroring);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(UiText(40690), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(UiText(40691), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QRadioButton* SaveOptionsDialog::Button(ImageKind kind) const {
    switch (kind) {
        case ImageKind::Engraved:
            return engraved_;
        case ImageKind::Grayscale:
            return grayscale_;
        case ImageKind::Simulated:
            return simulated_;
        case ImageKind::Original:
            return original_;
    }
    return engraved_;
}

SaveOptionsChoice SaveOptionsDialog::Choice() const {
    SaveOptionsChoice choice;
    if (grayscale_->isChecked())
        choice.image = ImageKind::Grayscale;
    else if (simulated_->isChecked())
        choice.image = ImageKind::Simulated;
    else if (original_->isChecked())
        choice.image = ImageKind::Original;
    choice.flipHorizontal = flipH_->isChecked();
    choice.flipVertical = flipV_->isChecked();
    return choice;
}

void SaveOptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreDialog(this);
}

}  // namespace halvorn
