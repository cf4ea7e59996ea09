#include "documents/localisation/language_list.h"

#include "documents/localisation/file_helpers.h"

namespace halvorn {

namespace {

constexpr std::string_view kNameMarker = "name=\"";
constexpr std::string_view kLibraryMarker = "dll=\"";
constexpr std::string_view kDefaultMarker = "default=\"true\"";

/// The characters after the first `marker` of `line` up to the next double quote; false when
/// the marker or the closing quote is missing.
bool QuotedAfter(std::string_view line, std::string_view marker, std::string& value) {
    const std::size_t at = line.find(marker);
    if (at == std::string_view::npos)
        return false;
    const std::size_t begin = at + marker.size();
    const std::size_t end = line.find('"', begin);
    if (end == std::string_view::npos)
        return false;
    value.assign(line.substr(begin, end - begin));
    return true;
}

}  // namespace

std::string DefaultLanguageLibrary() {
    return std::string(kDefaultLanguageBaseName) + std::string(kLanguageLibraryExtension);
}

LanguageList ParseLanguageList(std::string_view bytes) {
    LanguageList list;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        LanguageEntry entry;
        if (!QuotedAfter(line, kNameMarker, entry.name) ||
            !QuotedAfter(line, kLibraryMarker, entry.library)) {
            continue;
        }
        entry.isDefault = line.find(kDefaultMarker) != std::string_view::npos;
        entry.number = kFirstLanguageNumber + static_cast<std::int32_t>(list.size());
        list.push_back(std::move(entry));
    }
    return list;
}

bool ReadLanguageList(const std::string& path, LanguageList& list) {
    list.clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    list = ParseLanguageList(bytes);
    return true;
}

std::string FormatLanguageList(const LanguageList& list) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Languages>\n";
    for (const auto& entry : list) {
        out += "    <Language name=\"";
        out += entry.name;
        out += "\" dll=\"";
        out += entry.library;
        out += "\" default=\"";
        out += entry.isDefault ? "true" : "false";
        out += "\" />\n";
    }
    out += "</Languages>\n";
    return out;
}

bool WriteLanguageList(const std::string& path, LanguageList& list, std::int32_t defaultNumber) {
    for (auto& entry : list)
        entry.isDefault = entry.number == defaultNumber;
    return WriteFileAtomically(path, FormatLanguageList(list));
}

const LanguageEntry* DefaultLanguage(const LanguageList& list) {
    for (const auto& entry : list) {
        if (entry.isDefault)
            return &entry;
    }
    return nullptr;
}

const LanguageEntry* FindLanguage(const LanguageList& list, std::int32_t number) {
    for (const auto& entry : list) {
        if (entry.number == number)
            return &entry;
    }
    return nullptr;
}

const LanguageEntry* FindLanguageByLibrary(const LanguageList& list, std::string_view library) {
    for (const auto& entry : list) {
        if (entry.library == library)
            return &entry;
    }
    return nullptr;
}

std::string SelectedLanguageLibrary(const LanguageList& list) {
    const LanguageEntry* entry = DefaultLanguage(list);
    return entry ? entry->library : DefaultLanguageLibrary();
}

std::string LanguageBaseName(const LanguageList& list) {
    const LanguageEntry* entry = DefaultLanguage(list);
    if (!entry)
        return std::string(kDefaultLanguageBaseName);
    const std::size_t dot = entry->library.rfind('.');
    return dot == std::string::npos ? entry->library : entry->library.substr(0, dot);
}

}  // namespace halvorn
