#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace halvorn {

/// A string table: text number → text (UTF-8, escapes resolved), ascending by number.
using StringTable = std::map<std::uint32_t, std::string>;

/// Text numbers are 16-bit resource numbers; 0 is not a text.
inline constexpr std::uint32_t kMinTextNumber = 1;
inline constexpr std::uint32_t kMaxTextNumber = 65535;
/// A string-table file larger than this is refused unread.
inline constexpr std::size_t kMaxStringFileBytes = 16u * 1024u * 1024u;

/// The string-table file, the format of the master tables and of the language libraries:
///
///     # comment
///     40343<TAB>Error
///     40747<TAB>Critical application files are missing.\n\nMissing Files:\n
///
/// UTF-8, an optional byte-order mark, lines split at line feed (a carriage return before it is
/// dropped). A line is blank, a comment (first character "#"), or an entry: the decimal text
/// number (kMinTextNumber..kMaxTextNumber, digits only), one tab, and the text up to the end of
/// the line. In the text "\n" stands for a line feed, "\r" for a carriage return, "\t" for a tab
/// and "\\" for a backslash; any other backslash is an error. Raw control characters other than
/// tab, invalid UTF-8 and a number given twice are errors. An entry may have an empty text.
struct StringFileResult {
    bool ok = false;
    StringTable table;  ///< every entry when ok; empty otherwise
    int line = 0;       ///< 1-based line of the first error; 0 when ok or the file was unreadable
    std::string error;  ///< what was wrong, in English; empty when ok
};

/// Parses the bytes of a string-table file; stops at the first error.
[[nodiscard]] StringFileResult ParseStringFile(std::string_view bytes);

/// Reads and parses a string-table file. A missing, unreadable or too large file is an error
/// with line 0.
[[nodiscard]] StringFileResult ReadStringFile(const std::string& path);

/// The text with line feed, carriage return, tab and backslash written as escapes.
std::string EscapeText(std::string_view text);

/// Resolves the escapes of `escaped` into `text`; false (text then holds a part) on a backslash
/// that starts no escape.
bool UnescapeText(std::string_view escaped, std::string& text);

/// The file for `table`: each line of `header` (may be empty) as a "# " comment, a blank line
/// after a non-empty header, then one entry per text in ascending order, every line ending with
/// a line feed. ParseStringFile(FormatStringFile(t, h)).table == t.
std::string FormatStringFile(const StringTable& table, std::string_view header);

}  // namespace halvorn
