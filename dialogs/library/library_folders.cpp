#include "dialogs/library/library_folders.h"

#include "documents/app_folders.h"
#include "documents/localisation/text_by_number.h"

namespace halvorn {

std::string LibraryFolders::UserMaterialLibrary() const {
    return LibraryPath(userDataFolder, baseName, kMaterialLibraryExtension);
}

std::string LibraryFolders::ApplicationMaterialLibrary() const {
    return LibraryPath(applicationFolder, baseName, kMaterialLibraryExtension);
}

std::string LibraryFolders::UserMachineLibrary() const {
    return LibraryPath(userDataFolder, baseName, kMachineLibraryExtension);
}

LibraryFolders CurrentLibraryFolders(const AppSettings& settings) {
    LibraryFolders folders;
    folders.applicationFolder = GetAppFolder();
    folders.userDataFolder = settings.dataFolder;
    folders.baseName = ProcessLocalisation().BaseName(false);
    return folders;
}

}  // namespace halvorn
