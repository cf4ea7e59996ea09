#include "documents/localisation/string_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "documents/localisation/utf8_text.h"

namespace halvorn {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

StringFileResult Failure(int line, std::string error) {
    StringFileResult result;
    result.line = line;
    result.error = std::move(error);
    return result;
}

/// Parses the entry number: digits only, within the text-number range.
bool ParseNumber(std::string_view digits, std::uint32_t& number) {
    if (digits.empty() || digits.size() > 5)
        return false;
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value < kMinTextNumber || value > kMaxTextNumber)
        return false;
    number = value;
    return true;
}

bool HasForbiddenControl(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20u && c != '\t')
            return true;
    }
    return false;
}

/// Parses one entry line into `table`; an empty string when it was fine, else the error.
std::string ParseEntry(std::string_view line, StringTable& table) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos)
        return "expected a text number, a tab and the text";
    std::uint32_t number = 0;
    if (!ParseNumber(line.substr(0, tab), number)) {
        return "the text number must be a whole number from 1 to 65535";
    }
    const std::string_view escaped = line.substr(tab + 1);
    if (!IsValidUtf8(escaped))
        return "the text is not valid UTF-8";
    if (HasForbiddenControl(escaped))
        return "the text holds a control character";
    std::string text;
    if (!UnescapeText(escaped, text))
        return R"(unknown escape; use \n, \r, \t or \\)";
    if (!table.emplace(number, std::move(text)).second) {
        return "text number " + std::to_string(number) + " is given twice";
    }
    return {};
}

}  // namespace

bool UnescapeText(std::string_view escaped, std::string& text) {
    text.clear();
    text.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c != '\\') {
            text.push_back(c);
            continue;
        }
        if (++i == escaped.size())
            return false;
        switch (escaped[i]) {
            case 'n':
                text.push_back('\n');
                break;
            case 'r':
                text.push_back('\r');
                break;
            case 't':
                text.push_back('\t');
                break;
            case '\\':
                text.push_back('\\');
                break;
            default:
                return false;
        }
    }
    return true;
}

std::string EscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out.push_back(c);
                break;
        }
    }
    return out;
}

StringFileResult ParseStringFile(std::string_view bytes) {
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    StringTable table;
    int lineNumber = 0;
    while (!bytes.empty()) {
        ++lineNumber;
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::string error = ParseEntry(line, table);
        if (!error.empty())
            return Failure(lineNumber, std::move(error));
    }
    StringFileResult result;
    result.ok = true;
    result.table = std::move(table);
    return result;
}

StringFileResult ReadStringFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return Failure(0, "no file " + path);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Failure(0, "cannot open " + path);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0)
        return Failure(0, "cannot read " + path);
    if (static_cast<std::uint64_t>(size) > kMaxStringFileBytes) {
        return Failure(0, path + " is too large for a string table");
    }
    in.seekg(0, std::ios::beg);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), size))
        return Failure(0, "cannot read " + path);
    return ParseStringFile(bytes);
}

std::string FormatStringFile(const StringTable& table, std::string_view header) {
    std::string out;
    while (!header.empty()) {
        const std::size_t end = header.find('\n');
        const std::string_view line = header.substr(0, end);
        header.remove_prefix(end == std::string_view::npos ? header.size() : end + 1);
        out += line.empty() ? "#" : "# ";
        out += line;
        out += '\n';
    }
    if (!out.empty())
        out += '\n';
    for (const auto& [number, text] : table) {
        out += std::to_string(number);
        out += '\t';
        out += EscapeText(text);
        out += '\n';
    }
    return out;
}

}  // namespace halvorn
