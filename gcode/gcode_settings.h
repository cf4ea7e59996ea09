#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "documents/machine_record.h"

namespace halvorn {

/// Where the program's X0 Y0 lies on the engraved image.
enum class GcodeOrigin { LowerLeft, UpperLeft, Centre };

/// How the machine drives the laser while it burns: M4 scales the power with the actual speed
/// (even marks through acceleration, the laser off whenever the head stands), M3 keeps it
/// constant.
enum class LaserPowerMode { Dynamic, Constant };

/// The choices of the raster G-code that belong to a machine rather than to a photo. Kept per
/// machine model in the G-code settings file (gcode_settings_file.h); lengths in millimetres.
struct GcodeSettings {
    double maxS = 1000.0;  ///< the machine's S for full power (GRBL's $30)
    /// Grey power: a pixel whose S would be below this is not burned. The 1-bit engraving
    /// ignores it.
    double minS = 0.0;
    LaserPowerMode powerMode = LaserPowerMode::Dynamic;
    double overscanMm = 2.5;  ///< travelled with S0 before and after each line's burns
    bool bidirectional = true;
    /// Added to every X of the reverse (right-to-left) lines of a bidirectional scan; a
    /// positive value moves them right, which makes up for a beam that lags behind the head.
    double scanOffsetMm = 0.0;
    GcodeOrigin origin = GcodeOrigin::LowerLeft;
    /// Gaps between burns on one line longer than this are crossed with G0 (leaving and
    /// arriving with the overscan); shorter ones with S0 at the feed rate. 0: never G0.
    double rapidGapMm = 20.0;
    /// The machine's rapid rate (G0), mm/min; the estimate only uses it.
    double rapidRateMmPerMin = 3000.0;
    bool airAssist = false;  ///< M8 at the start, M9 at the end

    bool operator==(const GcodeSettings&) const = default;
};

/// The settings a machine starts with: those above, with the rapid rate at the machine's
/// maximum speed (3000 mm/min when the model has none).
GcodeSettings DefaultGcodeSettings(const MachineModel& model);

/// mm/min per inch/s.
inline constexpr double kMmPerMinPerInchPerSecond = 25.4 * 60.0;

/// One setting as the command line, the settings file and the settings dialog name it. The
/// table (GcodeFields) is the one place of the names, kinds, ranges and label texts.
enum class GcodeFieldKind { Number, Switch, Choice };

struct GcodeField {
    std::string_view key;      ///< "max-s": --gcode-set's name
    std::string_view element;  ///< "MAX-S": the element of the settings file
    GcodeFieldKind kind = GcodeFieldKind::Number;
    int label = 0;         ///< the dialog's label, a text number
    double minimum = 0.0;  ///< Number: the range, both ends allowed
    double maximum = 0.0;
    std::span<const std::string_view> choices;         ///< Choice: the words, in the enum's order
    double GcodeSettings::*number = nullptr;           ///< Number: the value
    bool GcodeSettings::*flag = nullptr;               ///< Switch: the value
    int (*getChoice)(const GcodeSettings&) = nullptr;  ///< Choice: the value's index
    void (*setChoice)(GcodeSettings&, int) = nullptr;
    std::span<const int> choiceTexts = {};  ///< Choice: the text number of each word, in order
};

/// Every setting, in the order the dialog and the settings file list them.
std::span<const GcodeField> GcodeFields();

/// The field named `key` (exactly), or nothing.
const GcodeField* FindGcodeField(std::string_view key);

/// The text of a value as the settings file and the command line write it: numbers with at
/// most three decimals ("2.5", "1000"), switches "1" or "0", choices their word ("m4",
/// "lower-left").
std::string GcodeValueText(const GcodeSettings& settings, const GcodeField& field);

/// Sets one value from its text. Numbers: the whole text a decimal number (C locale) inside the
/// field's range, rounded to three decimals; switches: 1, 0, on, off, yes, no, true, false;
/// choices: one of the words (letter case ignored; "center" is "centre"). Returns the empty
/// text, or why the value was refused (the settings then unchanged).
std::string SetGcodeValue(GcodeSettings& settings, const GcodeField& field, std::string_view text);

/// What is wrong with the settings as a whole (a value out of its range, a minimum S above
/// the maximum); empty when they can be used.
std::string CheckGcodeSettings(const GcodeSettings& settings);

}  // namespace halvorn
