#include "documents/localisation/handoff_file.h"

#include "documents/localisation/file_helpers.h"
#include "documents/localisation/language_list.h"
#include "documents/localisation/utf8_text.h"

namespace halvorn {

namespace {

/// The second line of `bytes` (split at line feed), without its line feed.
std::string_view SecondLine(std::string_view bytes) {
    const std::size_t first = bytes.find('\n');
    if (first == std::string_view::npos)
        return {};
    const std::string_view rest = bytes.substr(first + 1);
    return rest.substr(0, rest.find('\n'));
}

}  // namespace

std::optional<std::string> ReadHandOffLine(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return std::nullopt;
    std::string_view line = SecondLine(bytes);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return std::string(line);
}

std::optional<std::string> ReadHandOffCode(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return std::nullopt;
    std::string code;
    for (const char c : SecondLine(bytes)) {
        if (c >= 'a' && c <= 'z') {
            code.push_back(static_cast<char>(c - 'a' + 'A'));
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            code.push_back(c);
        }
    }
    return code;
}

std::string HandOffLibraryName(std::string_view code) {
    return "HV_" + Latin1ToUtf8(code) + std::string(kLanguageLibraryExtension);
}

}  // namespace halvorn
