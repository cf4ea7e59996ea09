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
/// Bytes written before their writeback to the device is started.
constexpr std::uint64_t kWritebackBytes = std::uint64_t{8} << 20;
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
    AtomicFileWriter writer;
    const bool written = writer.Open(path) && writer.Write(bytes) && writer.Commit();
    if (failure != nullptr)
        *failure = written ? WriteFailure{} : writer.Failure();
    return written;
}

bool AtomicFileWriter::Fail(int error) {
    failure_.systemError = error;
    return false;
}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

bool AtomicFileWriter::Open(const std::string& path) {
    Discard();
    failed_ = false;
    failure_ = {};
    if (path.empty())
        return Fail(ENOENT);
    const auto target = ResolveTarget(std::filesystem::path(path));
    if (!target)
        return Fail(ELOOP);
    if (target->filename().empty())
        return Fail(EISDIR);

    struct stat existing {};
    const bool exists = ::stat(target->c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        failure_.notRegularFile = true;
        return false;
    }
    if (!exists && errno != ENOENT)
        return Fail(errno);

    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temporary = TemporaryName(*target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return Fail(errno);
    }
    if (fd < 0)
        return Fail(EEXIST);
    if (exists)
        ::fchmod(fd, existing.st_mode & 07777);  // keeping the bits is a courtesy
    fd_ = fd;
    written_ = started_ = 0;
    target_ = *target;
    temporary_ = temporary;
    return true;
}

bool AtomicFileWriter::Write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0 || failed_)
        return false;
    errno = 0;
    if (!WriteAll(fd_, bytes)) {
        failed_ = true;
        return Fail(errno != 0 ? errno : EIO);
    }
    // A large file goes to the device while the rest is still being made, so that the sync of
    // the commit has little left to wait for. Only a start: no error is taken from it.
    written_ += bytes.size();
    if (written_ - started_ >= kWritebackBytes) {
        ::sync_file_range(fd_, static_cast<off_t>(started_),
                          static_cast<off_t>(written_ - started_), SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }
    return true;
}

bool AtomicFileWriter::Commit() {
    if (fd_ < 0)
        return false;
    int error = 0;
    if (!failed_ && ::fsync(fd_) != 0)
        error = errno;
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    fd_ = -1;
    if (!failed_ && error == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0)
        error = errno;
    if (failed_ || error != 0) {
        ::unlink(temporary_.c_str());
        if (!failed_)
            Fail(error);
        failed_ = true;
        return false;
    }
    SyncFolder(target_.parent_path());
    return true;
}

void AtomicFileWriter::Discard() {
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
}

}  // namespace halvorn
