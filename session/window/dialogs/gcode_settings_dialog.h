#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/core/gcode_settings_logic.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace halvorn {

/// Where the G-code settings dialog is opened from.
enum class GcodeDialogMode {
    Settings,  ///< Machine Properties' "G-code Settings...": the settings alone
    Export,    ///< the first step of "Export G-code...": the settings and the flips
};

/// "G-code Settings" of one machine model: one row per setting (an edit, a check box or a
/// list of choices, in the order of GcodeFields()), "Reset to Default" for the model's
/// defaults, and in export mode the mirroring of the exported engraving. OK reads the rows
/// through GcodeSettingsLogic; a value it refuses is told and its row takes the focus.
class GcodeSettingsDialog : public QDialog {
    Q_OBJECT

  public:
    GcodeSettingsDialog(const std::string& make, const std::string& model,
                        const GcodeDialogValues& values, const GcodeSettings& defaults,
                        GcodeDialogMode mode, QWidget* parent = nullptr);

    /// The values accepted by OK (the values given until then).
    const GcodeDialogValues& Values() const { return values_; }

    /// The widget of the setting `key` (a QLineEdit, QCheckBox or QComboBox).
    QWidget* RowWidget(std::string_view key) const;
    /// The flips; null in settings mode.
    QCheckBox* FlipHorizontalBox() const { return flipH_; }
    QCheckBox* FlipVerticalBox() const { return flipV_; }

    void accept() override;

  public slots:
    void ResetToDefault();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct RowWidgets {
        QLineEdit* edit = nullptr;
        QCheckBox* box = nullptr;
        QComboBox* choices = nullptr;
    };
    QWidget* BuildRows(const QString& title);
    std::vector<GcodeSettingRow> ShownRows() const;
    void ShowRows(const std::vector<GcodeSettingRow>& rows);

    GcodeSettingsLogic logic_;
    GcodeDialogValues values_;
    std::vector<GcodeSettingRow> rows_;
    std::vector<RowWidgets> widgets_;
    QCheckBox* flipH_ = nullptr;
    QCheckBox* flipV_ = nullptr;
};

/// Machine Properties' "G-code Settings...": the settings of make and model edited from
/// `settings`; nothing when cancelled.
std::optional<GcodeSettings> EditGcodeSettings(QWidget* parent, const std::string& make,
                                               const std::string& model,
                                               const GcodeSettings& settings,
                                               const GcodeSettings& defaults);

}  // namespace halvorn
