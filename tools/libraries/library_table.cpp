/*
 * Turns the text of a table into blocks of entries in a single pass, and offers the strict value
 * parsers that go with it. Each line is trimmed and then sorted into ignored, header or entry,
 * with an entry joining the latest block. Line numbers are stored with blocks and entries, so
 * later errors can still name the place. Parsing stops at the first error.
 */
#include "tools/libraries/library_table.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "documents/text_values.h"

namespace halvorn::tools {

namespace {

// The carriage return counts as a blank, so files with Windows line ends parse the same way.
std::string_view Trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

}  // namespace

const TableEntry* TableBlock::Find(std::string_view key) const {
    for (const TableEntry& entry : entries) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

std::string TableError::Describe(const std::string& file) const {
    std::ostringstream text;
    text << file;
    if (line > 0)
        text << ":" << line;
    text << ": " << message;
    return text.str();
}

// On failure the blocks read so far remain in `table`, so callers must go by the result. On
// success `error` is left untouched.
bool ParseTable(std::string_view text, Table& table, TableError& error) {
    table.blocks.clear();
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // The last line may lack a newline. Without this case, npos + 1 would wrap to 0 and the
        // loop would read the same text for ever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;

        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) {
                error = {number, "a block header is a name in square brackets"};
                return false;
            }
            table.blocks.push_back(
                {std::string(Trim(line.substr(1, line.size() - 2))), number, {}});
            continue;
        }
        // Only the first equals sign separates, so "a = b=c" gives the key "a" and the value
        // "b=c".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || Trim(line.substr(0, equals)).empty()) {
            error = {number, "expected \"key = value\""};
            return false;
        }
        if (table.blocks.empty()) {
            error = {number, "an entry before the first block header"};
            return false;
        }
        TableBlock& block = table.blocks.back();
        TableEntry entry{std::string(Trim(line.substr(0, equals))),
                         std::string(Trim(line.substr(equals + 1))), number};
        if (block.Find(entry.key) != nullptr) {
            error = {number, "\"" + entry.key + "\" is given twice in this block"};
            return false;
        }
        block.entries.push_back(std::move(entry));
    }
    return true;
}

bool ReadTextFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::optional<double> ParseTableReal(std::string_view text) {
    if (text.empty() || text.front() == ' ' || text.front() == '\t')
        return std::nullopt;
    const auto scanned = ScanLeadingReal(text);
    // The number must reach the end of the text: "12mm" is refused because the scan stops after 2
    // of 4 characters. Infinite values and NaN are refused as well.
    if (!scanned || scanned->length != text.size() || !std::isfinite(scanned->value))
        return std::nullopt;
    return scanned->value;
}

std::optional<long long> ParseTableInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        return std::nullopt;
    const auto value = ReadStrictInteger(text);
    if (!value)
        return std::nullopt;
    return *value;
}

std::vector<std::string> SplitList(std::string_view value) {
    std::vector<std::string> items;
    if (Trim(value).empty())
        return items;
    // Empty items are kept, so "a,,b" gives three items and "a," gives two, the last one empty.
    // Only a wholly blank value gives an empty list.
    while (true) {
        const std::size_t comma = value.find(',');
        items.emplace_back(Trim(value.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        value = value.substr(comma + 1);
    }
    return items;
}

}  // namespace halvorn::tools
