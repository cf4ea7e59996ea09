#pragma once

#include <functional>
#include <string>

#include "documents/app_settings.h"

namespace halvorn {

// The preferences file "prefs.bin" keeps the frame's settings from one run to the next. It is
// a document (UTF-16 with byte-order mark, like every other) with the root HALVORN-PREFS and
// the children APPVERSION, APPPATH, MACHINENAME, MACHINE-MODEL, MATERIAL, PARAMS302, DEFAULTS
// and RECENT-FILES, in this order. Folder and temporary file names, imageType and the
// background-removal flag are not stored.

/// Writes every stored field of `settings` to `path`: the model's numbers as "%.6f" (dpi and
/// resolutions as integers; resolutions under RESOLUTIONS), the material's seven texts,
/// params as base64, the nine DEFAULTS attributes and one FILE per recent file in list order.
/// True when written; on false an existing file is left as it was.
bool WritePreferences(const std::string& path, const AppSettings& settings);

/// Reads `path` into `settings`. False, with nothing changed, when the file cannot be loaded
/// or its root element is not HALVORN-PREFS. Otherwise true, and:
/// - appVersion, dataFolder, machineName from APPVERSION, APPPATH, MACHINENAME where present;
/// - with MACHINE-MODEL: the whole model (a missing or non-numeric value reads as 0, a missing
///   NAME as empty, dpi and resolutions truncated towards zero); without it the model stays;
/// - with MATERIAL: type, name, version, image, data, colour from TYPE, NAME, VERSION,
///   IMAGEFILENAME, DATA, BMP (empty when missing), isDefault exactly when ISDEFAULT is "1";
///   imageType stays; without MATERIAL the material stays;
/// - params from PARAMS302 only when it decodes to exactly 463 bytes;
/// - with DEFAULTS: each of ENGR, GRAY, SIMU, ORIG, UNITS replaces its field when present;
///   each of DPIMISMATCH, NEVERMIRRORIMAGE, SHOWSPLITWINDOW, SHOWINTERACTIVEMODE is true
///   exactly when it is "1" or missing; without DEFAULTS all nine stay;
/// - recentFiles becomes every non-empty RECENT-FILES/FILE text in document order, without a
///   limit (an absent list gives an empty one).
bool ReadPreferences(const std::string& path, AppSettings& settings);

/// Called after the recent-files list changed, to rebuild the menu that shows it.
using RecentFilesChanged = std::function<void(const AppSettings&)>;

/// Puts `path` at the head of settings.recentFiles: an equal entry (same bytes, case counting)
/// is removed first, and the list is then cut to kMaxRecentFiles entries. Writes the
/// preferences (PreferencesPath) and calls `changed` when set. An empty path changes nothing.
/// Returns whether the preferences were written; a failed write is not otherwise reported.
bool AddRecentFile(AppSettings& settings, const std::string& path,
                   const RecentFilesChanged& changed = {});

/// Takes every entry equal to `path` (same bytes) out of settings.recentFiles. When one was
/// there, writes the preferences and calls `changed` when set; otherwise changes and writes
/// nothing. Returns whether an entry was taken out.
bool RemoveRecentFile(AppSettings& settings, const std::string& path,
                      const RecentFilesChanged& changed = {});

}  // namespace halvorn
