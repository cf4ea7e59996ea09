#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gcode/gcode_settings.h"

namespace halvorn {

/// One setting as the G-code settings dialog shows it: a field of GcodeFields() with the value
/// its widget holds.
struct GcodeSettingRow {
    const GcodeField* field = nullptr;
    std::string text;  ///< Number: the value as typed ("2.5"; "2,5" is read alike)
    bool on = false;   ///< Switch
    int choice = 0;    ///< Choice: index into the field's choices and choiceTexts

    bool operator==(const GcodeSettingRow&) const = default;
};

/// What the dialog edits: a machine model's G-code settings and, when it is the first step of
/// "Export G-code...", the flips of the exported engraving.
struct GcodeDialogValues {
    GcodeSettings settings;
    bool flipHorizontal = false;
    bool flipVertical = false;

    bool operator==(const GcodeDialogValues&) const = default;
};

/// The G-code settings dialog without its widgets: one row per field of GcodeFields(), the
/// model's defaults for "Reset to Default", and the reading of the rows on OK.
class GcodeSettingsLogic {
  public:
    GcodeSettingsLogic(const GcodeSettings& settings, const GcodeSettings& defaults);

    /// The rows showing `settings`, in the order of GcodeFields(); numbers as the settings file
    /// writes them.
    static std::vector<GcodeSettingRow> RowsFor(const GcodeSettings& settings);
    std::vector<GcodeSettingRow> Rows() const { return RowsFor(settings_); }
    std::vector<GcodeSettingRow> DefaultRows() const { return RowsFor(defaults_); }

    /// The outcome of OK.
    struct Reading {
        std::optional<GcodeSettings> settings;  ///< the settings, when every row is valid
        int row = -1;         ///< else the row to correct (the minimum S for S limits that cross)
        std::string message;  ///< and what to tell, in the user's language
    };
    /// Reads the rows into the settings the dialog was opened with. A number is the whole text
    /// (spaces around it allowed, "," or "." as the decimal separator) inside the field's range,
    /// rounded to three decimals; otherwise the row's label and text 41542 with the range. A
    /// minimum S above the maximum S gives text 41543. `text` gives texts by number.
    Reading Read(const std::vector<GcodeSettingRow>& rows,
                 const std::function<std::string(int)>& text) const;

    /// A label without its mnemonic and its closing colon: "&Overscan (mm):" is "Overscan (mm)".
    static std::string PlainLabel(const std::string& label);

  private:
    GcodeSettings settings_;
    GcodeSettings defaults_;
};

}  // namespace halvorn
