#pragma once

#include <QDialog>

#include <array>

#include "session/core/resize_calculator.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace halvorn {

/// "Resize / Resample Image": new pixel size and resolution of the working image, with the
/// memory its four images take before and after. Only moves values between its controls and a
/// ResizeCalculator.
class ResizeDialog : public QDialog {
    Q_OBJECT

  public:
    ResizeDialog(std::uint32_t width, std::uint32_t height, double dpi, SizeUnit unit,
                 QWidget* parent = nullptr);

    /// "Resize for Engraving...": the dialog opens at this new size and resolution (the
    /// engraver's), says so above its groups, and gives the width edit the focus with its text
    /// selected, so that the size to engrave at is typed at once.
    void StartForEngraving(std::uint32_t width, std::uint32_t height, double dpi);

    const ResizeSizes& Sizes() const { return calc_.Sizes(); }
    const ResizeCalculator& Calculator() const { return calc_; }

    /// The edits, for tests and for focus handling.
    QLineEdit* WidthEdit() const { return newWidth_; }
    QLineEdit* HeightEdit() const { return newHeight_; }
    QLineEdit* WidthPercentEdit() const { return widthPercent_; }
    QLineEdit* HeightPercentEdit() const { return heightPercent_; }
    QLineEdit* DpiXEdit() const { return dpiX_; }
    QLineEdit* DpiYEdit() const { return dpiY_; }
    QComboBox* UnitList() const { return unit_; }
    /// The line above the groups when opened for engraving (hidden otherwise).
    QLabel* EngravingHint() const { return engravingHint_; }
    QCheckBox* AspectBox() const { return keepAspect_; }
    QCheckBox* OriginalSizeBox() const { return keepPixels_; }
    QLineEdit* NewMemory(int row) const { return newMemory_[static_cast<std::size_t>(row)]; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Refresh(bool forced);
    void Edited(ResizeCalculator::Field field, QLineEdit* edit);

    ResizeCalculator calc_;
    bool updating_ = false;
    bool forEngraving_ = false;
    QLabel* engravingHint_ = nullptr;
    QLineEdit* originalWidth_ = nullptr;
    QLineEdit* originalHeight_ = nullptr;
    QLineEdit* newWidth_ = nullptr;
    QLineEdit* newHeight_ = nullptr;
    QLineEdit* widthPercent_ = nullptr;
    QLineEdit* heightPercent_ = nullptr;
    QComboBox* unit_ = nullptr;
    QLineEdit* originalDpiX_ = nullptr;
    QLineEdit* originalDpiY_ = nullptr;
    QLineEdit* dpiX_ = nullptr;
    QLineEdit* dpiY_ = nullptr;
    QCheckBox* identical_ = nullptr;
    QCheckBox* keepAspect_ = nullptr;
    QCheckBox* keepPixels_ = nullptr;
    std::array<QLineEdit*, 4> originalMemory_{};
    std::array<QLineEdit*, 4> newMemory_{};
    QLineEdit* originalPixels_ = nullptr;
    QLineEdit* newPixels_ = nullptr;
};

}  // namespace halvorn
