#pragma once

#include <QDialog>

#include "session/core/image_kind.h"

class QCheckBox;
class QRadioButton;

namespace halvorn {

/// What the save-options dialog hands back.
struct SaveOptionsChoice {
    ImageKind image = ImageKind::Engraved;
    bool flipHorizontal = false;
    bool flipVertical = false;
};

/// The first step of "Save Images...": which image, and the flips. Flip horizontally starts
/// ticked when the record asks for mirroring and "never mirror" is off; the engraved image is
/// chosen at first.
class SaveOptionsDialog : public QDialog {
    Q_OBJECT

  public:
    SaveOptionsDialog(bool mirrorEnabled, bool neverMirror, QWidget* parent = nullptr);

    SaveOptionsChoice Choice() const;

    QRadioButton* Button(ImageKind kind) const;
    QCheckBox* FlipHorizontalBox() const { return flipH_; }
    QCheckBox* FlipVerticalBox() const { return flipV_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QRadioButton* engraved_ = nullptr;
    QRadioButton* grayscale_ = nullptr;
    QRadioButton* simulated_ = nullptr;
    QRadioButton* original_ = nullptr;
    QCheckBox* flipH_ = nullptr;
    QCheckBox* flipV_ = nullptr;
};

}  // namespace halvorn
