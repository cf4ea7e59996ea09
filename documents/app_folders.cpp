#include "documents/app_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace halvorn {

namespace {

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

std::string WithTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string HomeFromUserDatabase() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

}  // namespace

std::string AppFolderForExecutable(const std::string& executablePath) {
    const std::size_t slash = executablePath.rfind('/');
    if (slash == std::string::npos)
        return {};
    const std::string executableFolder = executablePath.substr(0, slash + 1);

    std::error_code error;
    if (std::filesystem::exists(executableFolder + std::string(kApplicationFolderMarker), error))
        return executableFolder;
    const std::filesystem::path installed =
        std::filesystem::path(executableFolder + "../share/halvorn/").lexically_normal();
    if (std::filesystem::is_directory(installed, error))
        return WithTrailingSlash(installed.string());
    return executableFolder;
}

std::string ExecutablePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string GetAppFolder() {
    return AppFolderForExecutable(ExecutablePath());
}

std::string UserDataFolderFor(const UserDataEnvironment& environment,
                              const std::string& applicationFolder) {
    if (IsAbsolute(environment.xdgDataHome))
        return WithTrailingSlash(environment.xdgDataHome) + std::string(kUserDataFolderName);
    if (IsAbsolute(environment.home)) {
        return WithTrailingSlash(environment.home) + ".local/share/" +
               std::string(kUserDataFolderName);
    }
    return applicationFolder + std::string(kFallbackUserDataFolderName);
}

UserDataEnvironment CurrentUserDataEnvironment() {
    UserDataEnvironment environment;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"))
        environment.xdgDataHome = xdg;
    if (const char* home = std::getenv("HOME"))
        environment.home = home;
    if (!IsAbsolute(environment.home))
        environment.home = HomeFromUserDatabase();
    return environment;
}

std::string GetUserDataFolder(const std::string& applicationFolder) {
    const std::string folder = UserDataFolderFor(CurrentUserDataEnvironment(), applicationFolder);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::string GetUserDataFolder() {
    return GetUserDataFolder(GetAppFolder());
}

std::string LibraryPath(const std::string& folder, const std::string& baseName,
                        std::string_view extension) {
    return folder + baseName + std::string(extension);
}

}  // namespace halvorn
