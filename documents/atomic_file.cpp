#include "documents/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

namespace halvorn {

namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr int kNameAttempts = 16;

std::string RandomHex(std::size_t digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::string text;
    while (text.size() < digits) {
        std::uint32_t bits = device();
        for (int i = 0; i < 8 && text.size() < digits; ++i, bits >>= 4)
            text += kHex[bits & 15];
    }
    return text;
}

/// A hidden name beside the target: ".<name>.<random>.part", shortened when that would pass
/// the length limit of one name.
std::filesystem::path TemporaryName(const std::filesystem::path& target) {
    const std::string name = target.filename().string();
    std::string temporary = "." + name + "." + RandomHex(8) + ".part";
    if (temporary.size() > kMaxNameBytes)
        temporary = ".~" + RandomHex(16) + ".part";
    return target.parent_path() / temporary;
}

/// The file that a write to `path` must replace: `path` itself, or what a chain of links at
/// `path` finally names (which need not exist yet). Nothing for a loop or an unreadable link.
std::optional<std::filesystem::path> ResolveTarget(std::filesystem::path path) {
    constexpr int kMaxLinks = 40;
    for (int depth = 0; depth < kMaxLinks; ++depth) {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error))
            return path;
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error)
            return std::nullopt;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return std::nullopt;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

void SyncFolder(const std::filesystem::path& folder) {
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);  // best effort: the rename has already taken place
    ::close(fd);
}

}  // namespace

std::string WriteFailure::Text() const {
    if (notRegularFile)
        return "not a regular file";
    return systemError != 0 ? std::string(std::strerror(systemError)) : std::string();
}

bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         WriteFailure* failure) {
    WriteFailure ignored;
    WriteFailure& why = failure != nullptr ? *failure : ignored;
    why = {};
    // Records the failing call's error number, then fails.
    const auto fail = [&why](int error) {
        why.systemError = error;
        return false;
    };
    if (path.empty())
        return fail(ENOENT);
    const auto target = ResolveTarget(std::filesystem::path(path));
    if (!target)
        return fail(ELOOP);
    if (target->filename().empty())
        return fail(EISDIR);

    struct stat existing {};
    const bool exists = ::stat(target->c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        why.notRegularFile = true;
        return false;
    }
    if (!exists && errno != ENOENT)
        return fail(errno);

    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temporary = TemporaryName(*target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (fd < 0)
        return fail(EEXIST);

    if (exists)
        ::fchmod(fd, existing.st_mode & 07777);  // keeping the bits is a courtesy
    int error = 0;
    errno = 0;
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0)
        error = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temporary.c_str(), target->c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return fail(error);
    }
    SyncFolder(target->parent_path());
    return true;
}

}  // namespace halvorn
