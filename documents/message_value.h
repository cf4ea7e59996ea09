#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halvorn {

/// Longest value (in bytes) a message quotes whole.
inline constexpr std::size_t kMessageValueLength = 240;

/// A value from a file or a command line as a message quotes it: unchanged up to `most`
/// bytes, else its beginning and its end (where a path keeps its file name) around "...",
/// together at most `most` bytes and cut between UTF-8 characters, never inside one.
std::string CutForMessage(std::string_view text, std::size_t most = kMessageValueLength);

}  // namespace halvorn
