#pragma once

#include <string>

#include "cli/console.h"
#include "documents/app_settings.h"
#include "documents/process_temp_folder.h"
#include "documents/user_libraries.h"

namespace halvorn::cli {

/// The program after the start-up steps the window runs when its frame is created.
struct StartedProgram {
    AppSettings settings;
    SettingsFolders folders;
    std::string baseName;  ///< language base name, e.g. "HV_ENU"
    /// This run's private temporary folder (settings.tempFolder names it), removed when the
    /// program ends. Declare the sessions after the StartedProgram, so they go first.
    ProcessTempFolder tempFolder;

    std::string MaterialLibrary() const;  ///< the user material library
    std::string MachineLibrary() const;   ///< the user machine library
};

/// Finds the application and per-user data folders (XDG_DATA_HOME as the window does), starts
/// the localisation (the user's language, whose base name names the libraries) and runs
/// InitialiseSettings: the user libraries are copied from the application folder when missing
/// and the preferences are read; the preferences are not written. Then creates the program's
/// private temporary folder (removing those of programs that died). False, with the
/// missing-files message reported, when the program cannot start.
bool StartProgram(StartedProgram& program, Console& console);

}  // namespace halvorn::cli
