#include "documents/user_libraries.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "documents/app_folders.h"
#include "documents/atomic_file.h"

namespace halvorn {

namespace {

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

void CopyWhenMissing(const std::string& source, const std::string& target) {
    std::error_code error;
    // A dangling link counts as present: it is the user's, and writing through it would
    // create a file somewhere else.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, error)))
        return;
    if (const auto bytes = ReadFileBytes(source))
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
