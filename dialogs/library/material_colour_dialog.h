#pragma once

#include <QDialog>

#include <array>
#include <memory>

#include "dialogs/library/library_folders.h"
#include "dialogs/library/material_colour_logic.h"
#include "documents/app_settings.h"

class QLineEdit;
class QSlider;

namespace halvorn {

class ColourPreviewWidget;

/// "Modify Material Color": five sliders for brightness, contrast and the three tints with a
/// live preview of the material's surface as the simulation will show it. On OK the
/// material's colour text holds the new values; on Cancel it is untouched.
class MaterialColourDialog : public QDialog {
    Q_OBJECT

  public:
    MaterialColourDialog(const AppSettings& settings, MaterialRecord& material,
                         LibraryFolders folders, QWidget* parent = nullptr);
    ~MaterialColourDialog() override;

    const MaterialColourLogic& Logic() const { return logic_; }
    QSlider* Slider(ColourRow row) const;
    QLineEdit* ValueEdit(ColourRow row) const;
    const ColourPreviewWidget& Preview() const { return *preview_; }

    void accept() override;

  public slots:
    void ResetValues();
    void ResetToDefault();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ShowValues();
    void SliderMoved(ColourRow row, int position);

    MaterialRecord& material_;
    LibraryFolders folders_;
    MaterialColourLogic logic_;
    std::unique_ptr<ColourPreview> surface_;
    bool updating_ = false;
    bool warned_ = false;
    ColourPreviewWidget* preview_ = nullptr;
    std::array<QSlider*, 5> sliders_{};
    std::array<QLineEdit*, 5> values_{};
};

/// Runs "Modify Material Color" on `material` (its picture below the settings' material
/// folder). True on OK, with material.colour the new colour text.
bool RunMaterialColourDialog(QWidget* parent, const AppSettings& settings, MaterialRecord& material,
                             const LibraryFolders& folders);

}  // namespace halvorn
