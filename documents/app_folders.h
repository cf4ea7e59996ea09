#pragma once

#include <string>
#include <string_view>

namespace halvorn {

// The folders the program finds its files in. Every folder path ends with "/"; paths are UTF-8
// and may be of any length.

/// Name of the master language list. Every application folder holds one, so the folder of an
/// executable that has it is an application folder.
inline constexpr std::string_view kApplicationFolderMarker = "languages.xml";

/// Name of the per-user data folder below the user's data home.
inline constexpr std::string_view kUserDataFolderName = "Halvorn32/";

/// Fallback per-user data folder below the application folder, when no home can be found.
inline constexpr std::string_view kFallbackUserDataFolderName = "UserData/";

inline constexpr std::string_view kMaterialLibraryExtension = ".mtl";
inline constexpr std::string_view kMachineLibraryExtension = ".mch";

/// The application folder of a program file at `executablePath`:
/// - the executable's folder (the path up to and including its last "/"; the empty text when
///   the path has no "/") when it holds kApplicationFolderMarker: the build tree, whose data
///   files are staged beside the programs, and a portable copy;
/// - otherwise, when the executable's folder + "../share/halvorn/" is a folder, that folder,
///   lexically normalised: the installed layout PREFIX/bin/ with PREFIX/share/halvorn/;
/// - otherwise the executable's folder.
std::string AppFolderForExecutable(const std::string& executablePath);

/// The running program's own file as /proc/self/exe names it (links resolved); empty when it
/// cannot be read.
std::string ExecutablePath();

/// AppFolderForExecutable(ExecutablePath()).
std::string GetAppFolder();

/// What the per-user data folder is derived from.
struct UserDataEnvironment {
    std::string xdgDataHome;  ///< the value of XDG_DATA_HOME, empty when unset
    std::string home;         ///< the user's home folder, empty when none was found
};

/// The per-user data folder, without touching the disk:
/// - xdgDataHome + "/Halvorn32/" when xdgDataHome is an absolute path;
/// - else home + "/.local/share/Halvorn32/" when home is an absolute path;
/// - else applicationFolder + "UserData/".
/// A trailing "/" of xdgDataHome or home is not doubled.
std::string UserDataFolderFor(const UserDataEnvironment& environment,
                              const std::string& applicationFolder);

/// XDG_DATA_HOME and the home folder of the running process: HOME when it is an absolute path,
/// else the home folder of the user database entry of the real user id.
UserDataEnvironment CurrentUserDataEnvironment();

/// UserDataFolderFor(CurrentUserDataEnvironment(), applicationFolder), created with its
/// parents every time it is asked for (a failure to create it is ignored: later file
/// operations there fail where they are used).
std::string GetUserDataFolder(const std::string& applicationFolder);

/// GetUserDataFolder(GetAppFolder()).
std::string GetUserDataFolder();

/// folder + baseName + extension, e.g. the user material library
/// LibraryPath(userDataFolder, "HV_ENU", kMaterialLibraryExtension).
std::string LibraryPath(const std::string& folder, const std::string& baseName,
                        std::string_view extension);

}  // namespace halvorn
