#pragma once

#include <QDialog>
#include <string>

class QCheckBox;

namespace halvorn {

/// What the resolution warning shows and what the user answered.
struct DpiMismatchParameters {
    int imageDpi = 0;
    int engraverDpi = 0;
    bool doNotShowAgain = false;
};

/// The warning's first line: text 40774 filled with the image and the engraver resolution.
std::string DpiMismatchMessage(const DpiMismatchParameters& parameters, const std::string& format);

/// The resolution warning shown before the final process. exec() returns kYes, kNo, kResize
/// ("Resize...": resize the image for engraving instead), or QDialog::Rejected for Esc;
/// DoNotShowAgain() tells whether the box was ticked, whatever the answer.
class DpiMismatchDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kYes = 6;
    static constexpr int kNo = 7;
    static constexpr int kResize = 8;

    DpiMismatchDialog(const DpiMismatchParameters& parameters, QWidget* parent);

    bool DoNotShowAgain() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QCheckBox* doNotShow_ = nullptr;
};

}  // namespace halvorn
