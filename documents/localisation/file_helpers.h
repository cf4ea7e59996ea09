#pragma once

/// Small file helpers of the localisation code.

#include <string>
#include <string_view>

namespace halvorn {

/// Replaces the file at `path` with `bytes` so that it is never seen half written: the bytes go
/// to a new temporary file in the same folder, which is flushed to disk (fsync) and then renamed
/// over `path`. On any failure the temporary file is removed, `path` is left as it was and the
/// result is false. A new file gets mode 0644, a replaced one keeps its mode.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

/// The whole file at `path` into `bytes`; false (bytes empty) when it is no readable regular file.
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace halvorn
