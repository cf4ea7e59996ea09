#pragma once

#include <string>
#include <vector>

#include "documents/atomic_file.h"

namespace halvorn {

/// The two folders the start-up steps work in, each ending with "/".
struct SettingsFolders {
    std::string applicationFolder;  ///< holds the shipped libraries and the material pictures
    std::string userDataFolder;     ///< holds the user's libraries, prefs.bin and TEMP/
};

/// A user library that could not be written from the application's.
struct LibraryCopyFailure {
    std::string target;  ///< the user library's path
    WriteFailure failure;
};

/// For the material library (".mtl") and then the machine library (".mch") of the language
/// `baseName`: when the user's library (userDataFolder + baseName + extension) does not exist,
/// the application's library (applicationFolder + baseName + extension) is copied to it. An
/// existing user library is never replaced; a copy that fails leaves no partial file. Returns
/// the copies whose writing failed (a full disk, a folder that cannot be written), with the
/// reason; a missing application library is no failure of the copy and is not listed.
std::vector<LibraryCopyFailure> EnsureUserLibraries(const std::string& baseName,
                                                    const SettingsFolders& folders);

/// The folders of the running program: GetAppFolder() and GetUserDataFolder() (which creates
/// the per-user data folder).
SettingsFolders CurrentSettingsFolders();

/// EnsureUserLibraries(baseName, CurrentSettingsFolders()): the step a language switch runs.
std::vector<LibraryCopyFailure> EnsureUserLibraries(const std::string& baseName);

}  // namespace halvorn
