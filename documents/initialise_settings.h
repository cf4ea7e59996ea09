#pragma once

#include <cstdint>
#include <string>

#include "documents/app_settings.h"
#include "documents/user_libraries.h"

namespace halvorn {

/// Text numbers of the missing-files message shown when the program cannot start.
inline constexpr std::uint32_t kMissingFilesText = 40747;
inline constexpr std::uint32_t kMissingFilesCaption = 40748;
/// The libraries could not be copied into the user's folder (first start on a full disk).
inline constexpr std::uint32_t kLibrariesNotCopiedText = 41004;
/// The warning (text, caption) about a preferences file that exists but cannot be read.
inline constexpr std::uint32_t kPreferencesUnreadableText = 41005;
inline constexpr std::uint32_t kPreferencesUnreadableCaption = 41006;

/// The outcome of the start-up steps.
struct InitialiseResult {
    bool ok = false;               ///< false: the program must not start
    bool preferencesRead = false;  ///< prefs.bin was read (not a first start)
    /// prefs.bin is there but could not be read (damaged, or no preferences document): the
    /// start went on as a first start, and the file is left as it is until the preferences
    /// are written again. The programs warn about it once (text 41005, caption 41006).
    bool preferencesUnreadable = false;
    bool materialMissing = false;  ///< first start found no material
    bool machineMissing = false;   ///< first start found no machine
    /// When !ok: text 40747 followed by the line baseName + ".mtl\n" when the material was
    /// missing, then baseName + ".mch\n" when the machine was; or, when a library was missing
    /// because it could not be copied into the user's folder, text 41004 followed by one line
    /// per failed copy, its path and the system's reason. The caller shows it with `caption`
    /// (text 40748), an error icon and no owner window. Empty when ok.
    std::string message;
    std::string caption;
};

/// The start-up sequence, run once the language is chosen:
/// 1. dataFolder := folders.userDataFolder (created when missing).
/// 2. EnsureUserLibraries(baseName, folders).
/// 3. ReadPreferences(dataFolder + "prefs.bin"). The stored data folder is not followed:
///    dataFolder stays the folder found now, so the preferences, the libraries and the
///    temporary folder always stay together.
/// 4. Preferences read: the material becomes the working entry (DEFAULT "0") of its name in
///    the user material library when there is one; the model becomes the make's working model
///    of its name, else its shipped one (DEFAULT "1"), when either exists; otherwise each keeps
///    what the preferences said.
/// 5. No preferences (first start or unreadable file): the model becomes "Custom" of the
///    shipped make machineName, else the first model of the first make when that make has
///    one; the material becomes the shipped entry of its name, else the first shipped entry.
///    When no material or no model was found, the result carries the missing-files message
///    and ok is false; the steps below do not run.
/// 6. params := the material's parameters (unchanged when its data is not a whole record).
/// 7. params.machineDpi := the model's dpi.
/// 8. backgroundRemovalAvailable := no background-removal marker exists.
/// 9. CleanTempFolder.
/// Message texts come from the loaded language library, or from the program's own string
/// table when that gives no text.
InitialiseResult InitialiseSettings(AppSettings& settings, const std::string& baseName,
                                    const SettingsFolders& folders);

/// InitialiseSettings with CurrentSettingsFolders().
InitialiseResult InitialiseSettings(AppSettings& settings, const std::string& baseName);

/// Creates the temporary folder (dataFolder + tempFolder) and deletes every file in it whose
/// name ends with tempExtension (".tmp") or with "_mat.bmp"; names compare with case. Folders
/// and other files stay; failures are ignored. Nothing is created or deleted when the
/// temporary folder is not an absolute path, and the tempExtension rule is skipped when the
/// extension is empty (it would match every file).
void CleanTempFolder(const AppSettings& settings);

}  // namespace halvorn
