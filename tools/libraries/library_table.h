#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::tools {

// The readable source tables of the shipped libraries: UTF-8 text of "[block]" headers, each
// followed by "key = value" lines. Lines whose first non-blank character is "#" and blank
// lines are ignored; keys and values lose the blanks around them; a value may be empty.

/// One "key = value" line.
struct TableEntry {
    std::string key;
    std::string value;
    int line = 0;  ///< 1-based line number
};

/// One "[name]" header and the entries below it, in file order.
struct TableBlock {
    std::string name;
    int line = 0;
    std::vector<TableEntry> entries;

    /// The entry with this key, or null.
    const TableEntry* Find(std::string_view key) const;
};

struct Table {
    std::vector<TableBlock> blocks;
};

/// What is wrong with a table and where.
struct TableError {
    int line = 0;  ///< 0 when it concerns the table as a whole
    std::string message;

    /// "<file>:<line>: <message>" (or "<file>: <message>").
    std::string Describe(const std::string& file) const;
};

/// Parses a table. Fails on an entry line before the first header, on a line that is neither
/// header, comment, blank nor "key = value" with a non-empty key, and on a key given twice in
/// one block.
[[nodiscard]] bool ParseTable(std::string_view text, Table& table, TableError& error);

/// Reads a whole file into `text`; false when it cannot be read.
[[nodiscard]] bool ReadTextFile(const std::string& path, std::string& text);

/// A real number that is the whole text ("." separator, optional sign and exponent, no
/// blanks, finite); nothing otherwise.
std::optional<double> ParseTableReal(std::string_view text);

/// A decimal integer that is the whole text (optional "-"), inside the 32-bit range.
std::optional<long long> ParseTableInteger(std::string_view text);

/// The comma-separated items of a value, each trimmed; an empty value gives no items.
std::vector<std::string> SplitList(std::string_view value);

}  // namespace halvorn::tools
