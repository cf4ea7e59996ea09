#pragma once

#include <QWidget>

#include <array>

#include "session/window/info_panel_fields.h"

class QLabel;
class QLineEdit;

namespace halvorn {

/// The lower panel when interactive mode is off: read-only fields that describe the working
/// image and the session's machine. The session fills it; it has no inputs.
class InfoPanel : public QWidget {
    Q_OBJECT

  public:
    explicit InfoPanel(QWidget* parent = nullptr);

    void FillMachineFields(const AppSettings& settings);
    void FillImageFields(const ImageFacts& facts, const AppSettings& settings);
    /// The engraving's physical size and lines per pixel from the advice on the working image.
    void FillEngravingField(const EngravingAdvice& advice, const AppSettings& settings);
    /// The quality readout after Final Process (or that it is being made).
    void FillReadoutFields(const std::optional<QualityReadout>& readout, bool pending);
    /// The job time and extent of the session's G-code estimate; empty without one.
    void FillJobFields(const std::optional<GcodeResult>& estimate, const AppSettings& settings);
    /// No image: the image fields empty, the machine fields filled.
    void ClearImageFields(const AppSettings& settings);
    /// Reloads the labels (a language change).
    void ReloadLabels();

    const InfoPanelFields& Fields() const { return fields_; }

  private:
    void Show();

    InfoPanelFields fields_;
    struct Row {
        int text = 0;
        QLabel* label = nullptr;
    };
    std::vector<Row> labels_;
    QLabel* imageGroup_ = nullptr;
    QLabel* machineGroup_ = nullptr;
    QLineEdit* path_ = nullptr;
    QLineEdit* pixels_ = nullptr;
    QLineEdit* lines_ = nullptr;
    QLineEdit* imageSize_ = nullptr;
    QLineEdit* pixelSize_ = nullptr;
    QLineEdit* bits_ = nullptr;
    QLineEdit* imageDpi_ = nullptr;
    QLineEdit* fileSize_ = nullptr;
    QLineEdit* machine_ = nullptr;
    QLineEdit* spotSize_ = nullptr;
    QLineEdit* maxSpeed_ = nullptr;
    QLineEdit* machineDpi_ = nullptr;
    QLineEdit* engraving_ = nullptr;
    QLabel* readoutGroup_ = nullptr;
    std::array<QLineEdit*, 4> readout_{};
    QLineEdit* jobTime_ = nullptr;
    QLineEdit* jobExtent_ = nullptr;
    QLabel* lengthUnit_ = nullptr;
    QLabel* speedUnit_ = nullptr;
};

}  // namespace halvorn
