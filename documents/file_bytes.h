#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {

/// Documents larger than this are refused unread; the program's documents are a few kilobytes.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{64} << 20;

/// The first `limit` bytes of the regular file at `path` (UTF-8), or all of it when it is
/// shorter. Nothing when the path does not name a regular file (missing, a folder, a pipe or a
/// device, which could block or never end) or when reading fails.
std::optional<std::vector<std::uint8_t>> ReadFilePrefix(const std::string& path, std::size_t limit);

}  // namespace halvorn
