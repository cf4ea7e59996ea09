#pragma once

#include <QDialog>

#include <memory>

#include "session/core/calibration_dialog_logic.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace halvorn {

class CalibrationPhotoView;
class CalibrationPlotView;

/// "Calibrate Material from Photo": the card's layout file, the photos of its burn (each with
/// the power it was burned at), the name and type of the new material and whether its surface
/// picture is made from the card. Shows the selected photo with the card outlined where it was
/// found (or what went wrong), and after "Fit Material" the lightness of the wedge as measured
/// and as simulated before and after the fit. The work runs on a worker with its progress and
/// Stop; the dialog only moves values between its controls and a CalibrationDialogLogic.
class CalibrationDialog : public QDialog {
    Q_OBJECT

  public:
    /// `threaded` false: the work runs inside each call (tests).
    CalibrationDialog(const CalibrationStart& start, QWidget* parent = nullptr,
                      bool threaded = true);
    ~CalibrationDialog() override;

    CalibrationDialogLogic& Logic() { return *logic_; }
    /// The calibration to save, when OK can be taken.
    std::optional<CalibrationResult> Result() const { return logic_->Result(); }

    /// The layout's path as the user chose it (also for tests, which skip the file dialogs).
    void ChooseLayout(const QString& path);
    void AddPhotos(const QStringList& paths);
    void SelectPhoto(int index);

    QLineEdit* LayoutEdit() const { return layoutPath_; }
    QListWidget* PhotoList() const { return photos_; }
    QDoubleSpinBox* PowerBox() const { return power_; }
    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* TypeEdit() const { return type_; }
    QCheckBox* SurfaceBox() const { return surface_; }
    QPushButton* FitButton() const { return fit_; }
    QPushButton* StopButton() const { return stop_; }
    QPushButton* OkButton() const { return ok_; }
    CalibrationPhotoView* PhotoView() const { return photoView_; }
    CalibrationPlotView* PlotView() const { return plotView_; }
    QLabel* FitLine() const { return fitLine_; }
    QLabel* ProblemLine() const { return problem_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

  private:
    QWidget* BuildInputs();
    void Refresh();
    void RefreshPhotos();
    void RefreshPhotoView();
    void RefreshFit();

    CalibrationStart start_;
    std::unique_ptr<CalibrationDialogLogic> logic_;
    bool updating_ = false;
    QLineEdit* layoutPath_ = nullptr;
    QLabel* layoutLine_ = nullptr;
    QListWidget* photos_ = nullptr;
    QPushButton* remove_ = nullptr;
    QDoubleSpinBox* power_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* type_ = nullptr;
    QCheckBox* surface_ = nullptr;
    QPushButton* fit_ = nullptr;
    QPushButton* stop_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* activity_ = nullptr;
    QLabel* fitLine_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* ok_ = nullptr;
    CalibrationPhotoView* photoView_ = nullptr;
    CalibrationPlotView* plotView_ = nullptr;
};

}  // namespace halvorn
