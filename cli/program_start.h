#pragma once

#include <string>

#include "cli/console.h"
#include "documents/app_settings.h"
#include "documents/user_libraries.h"

namespace halvorn::cli {

/// The program after the start-up steps the window runs when its frame is created.
struct StartedProgram {
    AppSettings settings;
    SettingsFolders folders;
    std::string baseName;  ///< language base name, e.g. "HV_ENU"

    std::string MaterialLibrary() const;  ///< the user material library
    std::string MachineLibrary() const;   ///< the user machine library
};

/// Finds the application and per-user data folders (XDG_DATA_HOME as the window does), starts
/// the localisation (the user's language, whose base name names the libraries) and runs
/// InitialiseSettings: the user libraries are copied from the application folder when missing
/// and the preferences are read; the preferences are not written. False, with the missing-files
/// message reported, when the program cannot start.
bool StartProgram(StartedProgram& program, Console& console);

/// Cleans the temporary folder of `settings` when it goes out of scope, as the window does at
/// exit. Declare it before the sessions, so that they are gone (and their files deleted) first.
class TempFolderCleaner {
  public:
    explicit TempFolderCleaner(const AppSettings& settings) : settings_(settings) {}
    ~TempFolderCleaner();
    TempFolderCleaner(const TempFolderCleaner&) = delete;
    TempFolderCleaner& operator=(const TempFolderCleaner&) = delete;

  private:
    const AppSettings& settings_;
};

}  // namespace halvorn::cli
