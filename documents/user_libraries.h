#pragma once

#include <string>

namespace halvorn {

/// The two folders the start-up steps work in, each ending with "/".
struct SettingsFolders {
    std::string applicationFolder;  ///< holds the shipped libraries and the material pictures
    std::string userDataFolder;     ///< holds the user's libraries, prefs.bin and TEMP/
};

/// For the material library (".mtl") and then the machine library (".mch") of the language
/// `baseName`: when the user's library (userDataFolder + baseName + extension) does not exist,
/// the application's library (applicationFolder + baseName + extension) is copied to it. An
/// existing user library is never replaced; a copy that fails (no application library, folder
/// not writable) is ignored and leaves no partial file.
void EnsureUserLibraries(const std::string& baseName, const SettingsFolders& folders);

/// The folders of the running program: GetAppFolder() and GetUserDataFolder() (which creates
/// the per-user data folder).
SettingsFolders CurrentSettingsFolders();

/// EnsureUserLibraries(baseName, CurrentSettingsFolders()): the step a language switch runs.
void EnsureUserLibraries(const std::string& baseName);

}  // namespace halvorn
