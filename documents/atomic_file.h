#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace halvorn {

/// Why a write of a whole file failed, for the message that names it.
struct WriteFailure {
    /// The target exists and is a folder, a device, a pipe or a socket: never replaced.
    bool notRegularFile = false;
    /// Otherwise the error number of the system call that failed (ENOSPC, EACCES, ...); 0
    /// when none did (the document could not be made).
    int systemError = 0;

    /// The system's words for systemError ("No space left on device"), "not a regular file",
    /// or empty when neither is known.
    std::string Text() const;
};

/// Replaces the file at `path` (UTF-8) by exactly `bytes`, so that at every moment the path
/// names either the complete old file or the complete new one.
///
/// The bytes go to a new temporary file in the same folder, are flushed to the device
/// (fsync), and the temporary file is then renamed over the target; the folder is synced
/// afterwards where the system allows. A new file gets the usual permissions (0666 less the
/// umask); a replaced file keeps its permission bits. A symbolic link is followed and the file
/// it names is replaced, the link stays.
///
/// Returns false, removes the temporary file and leaves any existing target untouched when
/// the folder does not exist or cannot be written, when the target exists but is not a regular
/// file (a folder, a device, a pipe), when writing or syncing fails part way (full disk, file
/// size limit), or when the rename fails; `failure` (when given) then says why. Not safe
/// against another process writing the same path at the same time; the last rename wins.
bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         WriteFailure* failure = nullptr);

/// The same for text bytes.
inline bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                                WriteFailure* failure = nullptr) {
    return WriteFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        failure);
}

/// A file written piece by piece that replaces its target only when it is complete, by the
/// rules of WriteFileAtomically: the pieces go to a new temporary file beside the target, and
/// Commit() syncs it and renames it over the target. Until then, and for ever when a piece or the
/// commit fails, the target is exactly as it was. Destroying the writer without a successful
/// Commit() removes the temporary file. For outputs too large to gather in memory first.
class AtomicFileWriter {
  public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    /// Makes the temporary file for `path` (UTF-8). False when the target cannot be replaced
    /// (as WriteFileAtomically refuses it) or the temporary file cannot be made.
    bool Open(const std::string& path);
    /// Appends `bytes`. False, and false from every later Write and Commit, when the writer is
    /// not open or the bytes could not all be written.
    bool Write(std::span<const std::uint8_t> bytes);
    bool Write(std::string_view text) {
        return Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    /// Syncs the temporary file and renames it over the target. True when the target now holds
    /// every byte written; on false the temporary file is gone and the target untouched.
    bool Commit();
    /// Gives up: removes the temporary file (the target stays as it was).
    void Discard();
    /// Why the last Open, Write or Commit failed.
    const WriteFailure& Failure() const { return failure_; }

  private:
    bool Fail(int error);

    int fd_ = -1;
    WriteFailure failure_;
    bool failed_ = false;
    std::uint64_t written_ = 0;  ///< bytes written so far
    std::uint64_t started_ = 0;  ///< bytes whose writeback has been started
    std::filesystem::path target_;
    std::filesystem::path temporary_;
};

}  // namespace halvorn
