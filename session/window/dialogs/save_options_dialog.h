#pragma once

#include <QDialog>

#include "session/core/image_kind.h"
#include "session/core/session_prompts.h"

class QCheckBox;
class QRadioButton;

namespace halvorn {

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
