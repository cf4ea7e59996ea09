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

/// False with the reason when the copy was tried and could not be written.
bool CopyWhenMissing(const std::string& source, const std::string& target, WriteFailure& failure) {
    std::error_code error;
    // A dangling link counts as present: it is the user's, and writing through it would
    // create a file somewhere else.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, error)))
        return true;
    const auto bytes = ReadFilePrefix(source, kMaxDocumentBytes + 1);
    if (!bytes || bytes->size() > kMaxDocumentBytes)
        return true;
    return WriteFileAtomically(target, *bytes, &failure);
}

}  // namespace

std::vector<LibraryCopyFailure> EnsureUserLibraries(const std::string& baseName,
                                                    const SettingsFolders& folders) {
    std::vector<LibraryCopyFailure> failures;
    for (const std::string_view extension : {kMaterialLibraryExtension, kMachineLibraryExtension}) {
        LibraryCopyFailure copy;
        copy.target = LibraryPath(folders.userDataFolder, baseName, extension);
        if (!CopyWhenMissing(LibraryPath(folders.applicationFolder, baseName, extension),
                             copy.target, copy.failure)) {
            failures.push_back(std::move(copy));
        }
    }
    return failures;
}

SettingsFolders CurrentSettingsFolders() {
    SettingsFolders folders;
    folders.applicationFolder = GetAppFolder();
    folders.userDataFolder = GetUserDataFolder(folders.applicationFolder);
    return folders;
}

std::vector<LibraryCopyFailure> EnsureUserLibraries(const std::string& baseName) {
    return EnsureUserLibraries(baseName, CurrentSettingsFolders());
}

}  // namespace halvorn
