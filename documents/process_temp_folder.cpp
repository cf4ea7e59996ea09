#include "documents/process_temp_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace halvorn {

namespace {

/// Prefix of a folder being created: it gets its lock before it is renamed to its final name.
constexpr const char* kStagingPrefix = ".new-";

/// A folder without a lock file is taken for stale only when it is older than this: a program
/// that is creating its folder right now has not yet made the lock file.
constexpr auto kUnlockedGrace = std::chrono::minutes(1);

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

/// Opens `lockPath` and takes its exclusive lock without waiting; -1 when it is held elsewhere
/// or cannot be opened. With `create` the file is made when missing.
int LockFile(const std::string& lockPath, bool create) {
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool OlderThanGrace(const std::filesystem::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return false;
    const auto modified = std::chrono::system_clock::from_time_t(info.st_mtime);
    return std::chrono::system_clock::now() - modified > kUnlockedGrace;
}

/// Removes `folder` when its owner has died. Its lock is held while the files go, so a second
/// cleaner waits its turn rather than racing this one.
bool RemoveIfStale(const std::filesystem::path& folder) {
    const std::string lockPath = (folder / kProcessFolderLock).string();
    std::error_code error;
    const int fd = LockFile(lockPath, false);
    if (fd < 0) {
        // Held: the owner runs. Missing: stale only once the creation grace is over.
        if (errno == ENOENT && !std::filesystem::exists(lockPath, error) &&
            OlderThanGrace(folder)) {
            std::filesystem::remove_all(folder, error);
            return !error;
        }
        return false;
    }
    std::filesystem::remove_all(folder, error);
    ::close(fd);
    return !error;
}

}  // namespace

int RemoveStaleProcessFolders(const std::string& tempFolderPath) {
    const std::filesystem::path base(tempFolderPath);
    if (!base.is_absolute())
        return 0;
    std::error_code error;
    std::vector<std::filesystem::path> candidates;
    for (std::filesystem::directory_iterator it(base, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code statusError;
        if (!it->is_directory(statusError) || it->is_symlink(statusError))
            continue;
        const std::string name = it->path().filename().string();
        if (StartsWith(name, kProcessFolderPrefix) || StartsWith(name, kStagingPrefix))
            candidates.push_back(it->path());
    }
    int removed = 0;
    for (const auto& folder : candidates)
        removed += RemoveIfStale(folder) ? 1 : 0;
    return removed;
}

ProcessTempFolder::~ProcessTempFolder() {
    Finish();
}

bool ProcessTempFolder::Start(AppSettings& settings) {
    if (Active())
        return false;
    const std::string base = TempFolderPath(settings);
    if (!std::filesystem::path(base).is_absolute())
        return false;
    std::error_code error;
    std::filesystem::create_directories(base, error);
    RemoveStaleProcessFolders(base);

    // A few attempts: a cleaner may take a folder for stale in the instant between its
    // creation and its lock, and a final name may already be taken.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string staging = base + kStagingPrefix + "XXXXXX";
        if (::mkdtemp(staging.data()) == nullptr)
            return false;
        const std::string suffix = staging.substr(staging.size() - 6);
        const int fd = LockFile(staging + "/" + kProcessFolderLock, true);
        if (fd < 0) {
            std::filesystem::remove_all(staging, error);
            continue;
        }
        const std::string name = std::string(kProcessFolderPrefix) + suffix;
        const std::string final = base + name;
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE) !=
            0) {
            std::filesystem::remove_all(staging, error);
            ::close(fd);
            continue;
        }
        lockFd_ = fd;
        path_ = final + "/";
        settings.tempFolder += name + "/";
        return true;
    }
    return false;
}

void ProcessTempFolder::Finish() {
    if (!Active())
        return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    ::close(lockFd_);
    lockFd_ = -1;
    path_.clear();
}

}  // namespace halvorn
