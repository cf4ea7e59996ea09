#pragma once

#include <cstdint>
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

}  // namespace halvorn
