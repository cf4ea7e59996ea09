#pragma once

#include <QDialog>

#include <array>

#include "session/core/test_card.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace halvorn {

/// "Make Test Card": the card's size, the powers of its rows and whether to write its G-code.
/// Only moves values between its controls and a TestCardLogic; OK is off while the logic has a
/// problem, which the dialog shows in place of the card's size.
class TestCardDialog : public QDialog {
    Q_OBJECT

  public:
    explicit TestCardDialog(const TestCardStart& start, QWidget* parent = nullptr);

    TestCardOptions Options() const { return logic_.Options(); }
    const TestCardLogic& Logic() const { return logic_; }

    QDoubleSpinBox* WidthBox() const { return width_; }
    QDoubleSpinBox* HeightBox() const { return height_; }
    QSpinBox* RowsBox() const { return rows_; }
    QDoubleSpinBox* PowerBox(int row) const { return powers_.at(static_cast<std::size_t>(row)); }
    QCheckBox* GcodeBox() const { return gcode_; }
    QPushButton* StandardSizeButton() const { return standard_; }
    QPushButton* OkButton() const { return ok_; }
    /// The card's size as it will be made, or what keeps it from being made.
    QLabel* SizeLine() const { return sizeLine_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildSize(QVBoxLayout* layout);
    void BuildRows(QVBoxLayout* layout);
    void Refresh();

    TestCardLogic logic_;
    bool updating_ = false;
    QDoubleSpinBox* width_ = nullptr;
    QDoubleSpinBox* height_ = nullptr;
    QSpinBox* rows_ = nullptr;
    std::array<QLabel*, kMaxPowerRows> powerLabels_{};
    std::array<QDoubleSpinBox*, kMaxPowerRows> powers_{};
    QCheckBox* gcode_ = nullptr;
    QLabel* rowsNote_ = nullptr;
    QLabel* sizeLine_ = nullptr;
    QPushButton* standard_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace halvorn
