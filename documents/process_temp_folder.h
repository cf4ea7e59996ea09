#pragma once

#include <string>

#include "documents/app_settings.h"

namespace halvorn {

/// Prefix of the private temporary folders of running programs inside the temporary folder.
inline constexpr const char* kProcessFolderPrefix = "run-";

/// Name of the lock file inside a private folder; its owner holds an exclusive lock on it
/// for as long as it runs, so the lock is free exactly when the owner has died.
inline constexpr const char* kProcessFolderLock = ".owner.lock";

/// The private temporary folder of one running program (window or command line).
///
/// Several programs may run at once on the same data folder; each keeps its pipeline and
/// session files (whose names are fixed) in a folder of its own inside the shared temporary
/// folder, so none ever reads, overwrites or deletes another's files.
///
///     AppSettings settings = ...;                  // after InitialiseSettings
///     ProcessTempFolder temp;
///     if (!temp.Start(settings)) { ... cannot start ... }
///     // settings.tempFolder now names the private folder: every session made from these
///     // settings (and every pipeline it runs) writes there.
///     ...
///     temp.Finish();                               // or let the destructor do it at exit
///
/// Start() first removes the private folders left by programs that died (their lock is
/// free); folders whose owner still runs are never touched. The folder is created with a
/// unique name (exclusively, mode 0700), its lock taken before it appears under its final
/// name, so a cleaner running at the same moment can never take it for a stale one.
class ProcessTempFolder {
  public:
    ProcessTempFolder() = default;
    ~ProcessTempFolder();
    ProcessTempFolder(const ProcessTempFolder&) = delete;
    ProcessTempFolder& operator=(const ProcessTempFolder&) = delete;

    /// Cleans stale folders in TempFolderPath(settings), creates this program's folder there
    /// and appends its name to settings.tempFolder ("TEMP/" becomes "TEMP/run-XXXXXX/").
    /// False (settings unchanged) when the folder cannot be created or the temporary folder is
    /// not an absolute path. Call once.
    bool Start(AppSettings& settings);

    /// Removes the folder and everything in it, then frees the lock. Later calls do nothing.
    void Finish();

    bool Active() const { return lockFd_ >= 0; }
    /// Absolute path of the private folder, ending with "/"; empty when not active.
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    int lockFd_ = -1;
};

/// Removes every private folder in `tempFolderPath` (absolute, ending with "/") whose owner no
/// longer runs: its lock file can be locked, or it has none and is older than a minute (a
/// program killed while creating it). Returns how many were removed. Safe to run while other
/// programs start, run and finish.
int RemoveStaleProcessFolders(const std::string& tempFolderPath);

}  // namespace halvorn
