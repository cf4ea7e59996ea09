#include "documents/user_libraries.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string_view>
#include <vector>

#include "documents/app_folders.h"
#include "documents/atomic_file.h"
#include "documents/file_bytes.h"

namespace halvorn {

namespace {

void CopyWhenMissing(const std::string& source, const std::string& target) {
    std::error_code error;
    // A dangling link counts as present: it is the user's, and writing through it would
    // create a file somewhere else.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, error)))
        return;
    const auto bytes = ReadFilePrefix(source, kMaxDocumentBytes + 1);
    if (bytes && bytes->size() <= kMaxDocumentBytes)
        WriteFileAtomically(target, *bytes);
}

}  // namespace

void EnsureUserLibraries(const std::string& baseName, const SettingsFolders& folders) {
    for (const std::string_view extension : {kMaterialLibraryExtension, kMachineLibraryExtension}) {
        CopyWhenMissing(LibraryPath(folders.applicationFolder, baseName, extension),
                        LibraryPath(folders.userDataFolder, baseName, extension));
    }
}

SettingsFolders CurrentSettingsFolders() {
    SettingsFolders folders;
    folders.applicationFolder = GetAppFolder();
    folders.userDataFolder = GetUserDataFolder(folders.applicationFolder);
    return folders;
}

void EnsureUserLibraries(const std::string& baseName) {
    EnsureUserLibraries(baseName, CurrentSettingsFolders());
}

}  // namespace halvorn
