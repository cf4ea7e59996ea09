#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gcode/gcode_settings.h"

namespace halvorn {

// The G-code settings file keeps the settings of every machine model the user has given any,
// in the per-user data folder. It is a document as the program writes every other one (UTF-16
// with byte-order mark, written atomically): the root HALVORN-GCODE (attribute VERSION) holds
// one MACHINE element per model (attributes MAKE and MODEL, matched literally) whose children
// are named by GcodeField::element and hold GcodeValueText. The machine library is not touched.

/// File name in the per-user data folder.
inline constexpr std::string_view kGcodeSettingsFileName = "gcode-settings.xml";

/// What reading the settings of one model found.
struct GcodeSettingsRead {
    enum class Status {
        Stored,   ///< the model's entry was read (damagedFields may list values not taken)
        Missing,  ///< no file, or no entry for the model: the defaults, nothing to report
        Damaged,  ///< the file does not parse or is no settings file: the defaults, to report
    };
    Status status = Status::Missing;
    GcodeSettings settings;
    /// Elements of the entry whose text was not a valid value (each replaced by the default).
    std::vector<std::string> damagedFields;

    /// Whether the user should hear about the file (damaged, or a value not taken).
    bool Warn() const { return status == Status::Damaged || !damagedFields.empty(); }
};

/// The settings of the model `model` of the make `make` from the file at `path`, starting from
/// `defaults`. Each value of the entry replaces its default when its text is valid by the
/// documents' reading rules: a number is the leading real number of the text inside the field's
/// range, a switch is on exactly for "1", a choice is one of its words; a missing element keeps
/// the default silently, an invalid one is listed in damagedFields. A minimum S above the
/// maximum gives both defaults. Never fails: whatever the file holds, the result can be used.
GcodeSettingsRead ReadGcodeSettings(const std::string& path, const std::string& make,
                                    const std::string& model, const GcodeSettings& defaults);

/// Stores `settings` as the entry of make and model: replaces the entry (at its place) or
/// appends it, keeping every other entry and anything else the document holds. A file that
/// does not parse is kept beside as path + ".damaged" and replaced by a new document. True when
/// the file was written; on false the old file is exactly as it was.
bool WriteGcodeSettings(const std::string& path, const std::string& make, const std::string& model,
                        const GcodeSettings& settings);

}  // namespace halvorn
