#pragma once

#include <string>

#include "documents/app_settings.h"

namespace halvorn {

/// Where the library dialogs find their files. Folders end with "/".
struct LibraryFolders {
    std::string applicationFolder;    ///< the shipped libraries and the material pictures
    std::string userDataFolder;       ///< the user's libraries
    std::string baseName = "HV_ENU";  ///< language base name that names the libraries

    std::string UserMaterialLibrary() const;
    std::string ApplicationMaterialLibrary() const;
    std::string UserMachineLibrary() const;
};

/// The folders of the running program: its application folder, the settings' data folder
/// and the base name of the loaded language.
LibraryFolders CurrentLibraryFolders(const AppSettings& settings);

}  // namespace halvorn
