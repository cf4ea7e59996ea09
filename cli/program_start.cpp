#include "cli/program_start.h"

#include "documents/app_folders.h"
#include "documents/initialise_settings.h"
#include "documents/localisation/text_by_number.h"
#include "documents/preferences_file.h"
#include "session/core/session_text.h"

namespace halvorn::cli {

std::string StartedProgram::MaterialLibrary() const {
    return LibraryPath(folders.userDataFolder, baseName, kMaterialLibraryExtension);
}

std::string StartedProgram::MachineLibrary() const {
    return LibraryPath(folders.userDataFolder, baseName, kMachineLibraryExtension);
}

bool StartProgram(StartedProgram& program, Console& console) {
    program.folders = CurrentSettingsFolders();
    Localisation& localisation = ProcessLocalisation();
    localisation.Start({program.folders.applicationFolder, program.folders.userDataFolder});
    program.baseName = localisation.BaseName(false);
    if (!localisation.Library().IsLoaded()) {
        console.Warning(localisation.BaseName(true) + ".lng",
                        "the language library cannot be loaded; the program's own English "
                        "texts are used");
    }
    const InitialiseResult started =
        InitialiseSettings(program.settings, program.baseName, program.folders);
    if (!started.ok) {
        console.Error(started.caption, started.message);
        return false;
    }
    if (started.preferencesUnreadable) {
        console.Warning(PreferencesPath(program.settings),
                        SessionText(static_cast<int>(kPreferencesUnreadableText)));
    }
    if (!program.tempFolder.Start(program.settings)) {
        console.Error(TempFolderPath(program.settings),
                      "the private temporary folder of this run cannot be created");
        return false;
    }
    return true;
}

}  // namespace halvorn::cli
