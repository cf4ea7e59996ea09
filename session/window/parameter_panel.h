#pragma once

#include <QWidget>

#include <array>

#include "documents/app_settings.h"
#include "engine/histogram.h"
#include "session/core/parameter_panel_logic.h"
#include "session/core/parameter_update.h"

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace halvorn {

class HistogramControl;
class Session;

/// The parameter panel of interactive mode: tone levels over the histogram, edge enhancement,
/// screen, threshold, other parameters (polarity, mirror, simulation, machine and image DPI,
/// Import / Export / Restore) and speed and power. A view over `ParameterPanelLogic`.
///
/// Updates: `parameterUpdate` is emitted exactly once per gesture: a slider on release (mouse
/// button or key up), a histogram marker on release, Enter in an edit, a check box, a reset
/// button, "Restore" and every reload. While a slider or a marker moves, only the texts follow.
///
/// How a session window uses it:
///   - create it once; `SetCommittedSettings(&session.CommittedSettings())` (the reset buttons
///     and "Restore" read the committed record);
///   - connect `parameterUpdate(u)` to `session.RegeneratePreviews(&u)` and repaint;
///   - connect `importRequested` / `exportRequested` to the parameter-file operations; after a
///     successful import call `LoadFromSession(session)`;
///   - after every open, paste, material or machine choice, session load, clone or resample call
///     `LoadFromSession(session)` (image DPI, histogram and a reload, which sends one update);
///   - `RetranslateUi()` on a language change.
/// The panel keeps its natural size (`sizeHint()`); the window centres it horizontally.
class ParameterPanel : public QWidget {
    Q_OBJECT

  public:
    explicit ParameterPanel(QWidget* parent = nullptr);
    ~ParameterPanel() override;

    /// The record the reset buttons and "Restore" read; null disables them. Not owned; must
    /// outlive the panel or be reset to null.
    void SetCommittedSettings(const AppSettings* committed) { committed_ = committed; }
    /// Reload from a settings record: levels, sliders, Machine DPI, check boxes; the histogram
    /// is repainted and one update is sent. The Image DPI edit is not touched.
    void Load(const AppSettings& settings);
    /// The Image DPI edit ("%.0f").
    void SetImageDpi(double dpi);
    /// The session's corrected histogram, or none.
    void SetHistogram(const Histogram* corrected);
    /// The same for a signal that hands the corrected histogram over by reference.
    void ShowHistogram(const halvorn::Histogram& corrected) { SetHistogram(&corrected); }
    /// Everything from a session: the committed record for the reset buttons, the image DPI as
    /// shown for the photograph, the corrected histogram, then a reload from the working record
    /// (one update).
    void LoadFromSession(const Session& session);
    /// Reloads every label after a language change.
    void RetranslateUi();

    /// The update the controls describe now.
    ParameterUpdate CurrentUpdate() const { return logic_.Update(); }
    const ParameterPanelLogic& Logic() const { return logic_; }

  signals:
    /// The panel's values changed; the session applies them and regenerates its previews.
    void parameterUpdate(const halvorn::ParameterUpdate& update);
    /// "Import": the session reads a parameter file, then reloads the panel.
    void importRequested();
    /// "Export": the session writes its working record as a parameter file.
    void exportRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct SliderRow {
        QLabel* label = nullptr;
        QSlider* slider = nullptr;
        QLineEdit* edit = nullptr;
        QToolButton* reset = nullptr;
    };

    int MakeFlagHeight() const;
    /// A group box with its title (and the check box at the title, if the group has one).
    QGroupBox* MakeGroup(PanelGroup group, QGridLayout*& grid);
    QToolButton* MakeFlagButton(int flag);
    QToolButton* MakeResetButton();
    QLineEdit* MakeReadOnlyEdit(int characters);
    /// The group's sliders in the order of their rows, each a label over slider, edit and reset.
    void AddSliderRows(QGridLayout* grid, PanelGroup group);
    QGroupBox* BuildLevelsGroup();
    QGroupBox* BuildOtherGroup();
    void BuildLayout();

    void SendUpdate();
    void ShowLevels();
    void ShowSlider(PanelSlider slider);
    void ShowAll();
    void ShowFlag(int flag);
    void EnterInEdit(QLineEdit* edit);
    void ResetSlider(PanelSlider slider);
    void Restore();

    ParameterPanelLogic logic_;
    const AppSettings* committed_ = nullptr;
    bool loading_ = false;

    std::array<QToolButton*, kPanelFlagCount> flagButtons_{};
    std::array<QLabel*, kPanelFlagCount> flagLabels_{};
    std::array<QLabel*, kPanelGroupCount> groupTitles_{};
    std::array<SliderRow, kPanelSliderCount> sliders_{};
    HistogramControl* histogram_ = nullptr;
    QToolButton* levelsReset_ = nullptr;
    QLabel* blackLabel_ = nullptr;
    QLabel* gammaLabel_ = nullptr;
    QLabel* whiteLabel_ = nullptr;
    QLineEdit* blackEdit_ = nullptr;
    QLineEdit* gammaEdit_ = nullptr;
    QLineEdit* whiteEdit_ = nullptr;
    QLabel* machineDpiLabel_ = nullptr;
    QLineEdit* machineDpiEdit_ = nullptr;
    QToolButton* machineDpiReset_ = nullptr;
    QLabel* imageDpiLabel_ = nullptr;
    QLineEdit* imageDpiEdit_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* restoreButton_ = nullptr;
};

}  // namespace halvorn
