#pragma once

#include <optional>
#include <string>

#include "documents/machine_record.h"
#include "gcode/gcode_settings.h"
#include "session/core/session_result.h"

namespace halvorn {

// The G-code settings of the machine models as the window uses them: read from, and stored
// into, the G-code settings file of the user's data folder (gcode_settings_file.h).

/// The settings file in `dataFolder` (which ends with "/").
std::string GcodeSettingsPath(const std::string& dataFolder);

/// What the window works with for one machine model.
struct StoredGcodeSettings {
    /// The stored settings, with the model's defaults for whatever is missing or damaged.
    GcodeSettings settings;
    /// The model's defaults (DefaultGcodeSettings), for "Reset to Default".
    GcodeSettings defaults;
    /// A warning about a damaged file (41530 + path) or damaged values (41531 + their
    /// elements), caption 41500; only the first time the program meets that damage.
    std::optional<SessionMessage> warning;
};

/// The settings of `model` of the make `make`. A damaged file or value is reported once per
/// run of the program: once told, the same file as it stands (its size and time) and the same
/// damage are quiet, in every session and dialog, and the defaults are used. Thread-safe.
StoredGcodeSettings LoadGcodeSettings(const std::string& dataFolder, const std::string& make,
                                      const MachineModel& model);

/// Stores the settings of make and model; fails with 41536 + path (caption 41500, a
/// warning) when the file could not be written, which leaves it as it was.
SessionResult StoreGcodeSettings(const std::string& dataFolder, const std::string& make,
                                 const std::string& model, const GcodeSettings& settings);

}  // namespace halvorn
