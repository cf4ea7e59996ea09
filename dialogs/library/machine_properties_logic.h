#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "documents/app_settings.h"
#include "documents/machine_record.h"
#include "gcode/gcode_settings.h"

namespace halvorn {

/// Selection mode (a session's "Select Machine...") or editing mode (the preferences'
/// "Select Default Machine", which may also edit the lists and writes the library on OK).
enum class MachineDialogMode { Selection, Editing };

/// Display factor of lengths and speeds: 25.4 for units exactly "mm", 2.54 for exactly "cm",
/// else 1 (inches). Power, turn time and resolutions are never converted.
double MachineUnitFactor(const std::string& units);
/// Text numbers of the speed unit ("mm/s", "cm/s", "in/s") and the length unit ("mm", "cm",
/// "in"), by the same rule.
int SpeedUnitTextNumber(const std::string& units);
int LengthUnitTextNumber(const std::string& units);

/// A tree item: a make, or one of its models (indices into MachinePropertiesLogic::Makes()).
struct MachineItem {
    int make = -1;
    int model = -1;  ///< -1 for the make item itself
    bool IsModel() const { return model >= 0; }
    bool operator==(const MachineItem&) const = default;
};

/// What the edits and lists show for a model, in display units.
struct MachineFields {
    std::string make;
    std::string model;
    std::string power;     ///< "%.0f" watts
    std::string maxSpeed;  ///< "%.2f", × factor
    std::string turnTime;  ///< "%.4f" seconds
    std::string spotSize;  ///< "%.4f", × factor
    std::string dpi;       ///< "%d"
    std::vector<std::string> resolutions;
    std::vector<std::string> spotSizes;  ///< × factor, "%.4f" each
    std::vector<std::string> watts;      ///< "%.0f" each

    bool operator==(const MachineFields&) const = default;
};

/// The five edits as the user left them (display units).
struct MachineEdits {
    std::string power;
    std::string maxSpeed;
    std::string turnTime;
    std::string spotSize;
    std::string dpi;
};

/// The three lists as the user left them (display units).
struct MachineLists {
    std::vector<std::string> resolutions;
    std::vector<std::string> spotSizes;
    std::vector<std::string> watts;
};

/// A resolution in the dpi edit or the resolution list: the strict integer rule of documents
/// (ReadStrictInteger: an optional sign, digits, nothing else, inside the 32-bit range) applied
/// to the text without the spaces around it. Nothing for a text that is no such integer.
std::optional<std::int32_t> ReadPaddedInteger(const std::string& text);
/// The same rule, with 0 for a text that is no such integer.
std::int32_t ReadPaddedIntegerOrZero(const std::string& text);

/// G-code settings edited for a model while the dialog is open ("G-code Settings...").
struct KeptGcodeSettings {
    std::string make;
    std::string model;
    GcodeSettings settings;

    bool operator==(const KeptGcodeSettings&) const = default;
};

/// The Machine Properties dialog without its widgets.
class MachinePropertiesLogic {
  public:
    /// `machines`: every make of the user's library; only working makes (DEFAULT "0") are kept,
    /// in file order, each with "Custom" first and the other models by name (16-bit character
    /// codes, case counting).
    MachinePropertiesLogic(std::vector<MachineRecord> machines, const AppSettings& settings,
                           MachineDialogMode mode);

    MachineDialogMode Mode() const { return mode_; }
    const std::vector<MachineRecord>& Makes() const { return makes_; }

    /// The model item of the settings' make and model (the last when several match).
    std::optional<MachineItem> CurrentItem() const;
    /// Where the selection goes when `item` is selected: a make moves to its first model
    /// (stays on the make when it has none).
    MachineItem SelectionFor(MachineItem item) const;

    /// The working copy of a model: the library's, or in selection mode the settings' model
    /// when it is the settings' make and model (the values in use).
    MachineModel WorkingCopy(MachineItem item) const;
    /// The fields of a selected model: the lists sorted ascending with equal values once.
    MachineFields Show(MachineItem item) const;

    /// "Reset to Default" (editing mode): `shipped` is the make's shipped model of the same
    /// name; it replaces the model, and the fields show it with its lists in stored order.
    MachineFields ResetToDefault(MachineItem item, const MachineModel& shipped);

    /// Reads the edits into `model`: a value that is no number gives 0; speed and spot size
    /// are divided by the factor.
    void ReadEdits(const MachineEdits& edits, MachineModel& model) const;
    /// Reads the lists into `model`: rows that are no numbers are left out.
    void ReadLists(const MachineLists& lists, MachineModel& model) const;

    /// Keeps the G-code settings edited for the model of `item` until OK (the last edit of a
    /// model counts); Cancel forgets them.
    void KeepGcodeSettings(MachineItem item, const GcodeSettings& settings);
    /// The settings kept for the model of `item`, if any.
    std::optional<GcodeSettings> KeptGcodeSettingsOf(MachineItem item) const;

    enum class OkOutcome { Cancel, SelectModel, Accept };
    struct OkResult {
        OkOutcome outcome = OkOutcome::Cancel;
        /// Accept in editing mode: the make and model to write into the user's library.
        std::optional<MachineRecord> libraryMake;
        std::optional<MachineModel> libraryModel;
        /// Accept, in either mode: the G-code settings to store, in the order first edited.
        std::vector<KeptGcodeSettings> gcodeSettings;
    };
    /// OK: no selection cancels; a make asks for a model (the dialog stays open); a model
    /// sets the settings' machineName and model from the working copy and the edits. In
    /// editing mode the lists are read too, the model replaces the library's, and the result
    /// names what to write. The settings' model then holds the edited lists as well, so the
    /// default machine is what the library holds.
    OkResult Ok(std::optional<MachineItem> selection, const MachineEdits& edits,
                const MachineLists& lists, AppSettings& settings);

  private:
    MachineFields Fields(const std::string& make, const MachineModel& model, bool sorted) const;

    MachineDialogMode mode_;
    double factor_ = 1.0;
    std::string currentMake_;
    MachineModel currentModel_;
    std::vector<MachineRecord> makes_;
    std::vector<KeptGcodeSettings> keptGcode_;
};

}  // namespace halvorn
