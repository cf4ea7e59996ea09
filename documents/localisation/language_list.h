#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

/// One language the user can choose.
struct LanguageEntry {
    std::string name;         ///< shown to the user (UTF-8)
    std::string library;      ///< file name of the language library, e.g. "HV_ENU.lng"
    std::int32_t number = 0;  ///< kFirstLanguageNumber for the first entry read, then one more each
    bool isDefault = false;   ///< the entry marked as the language in use

    bool operator==(const LanguageEntry&) const = default;
};

/// The languages in file order.
using LanguageList = std::vector<LanguageEntry>;

inline constexpr std::int32_t kFirstLanguageNumber = 45000;
inline constexpr std::string_view kLanguageListFileName = "languages.xml";
/// Extension of the language libraries (string-table files, see string_file.h).
inline constexpr std::string_view kLanguageLibraryExtension = ".lng";
/// Base name used when no language is marked default.
inline constexpr std::string_view kDefaultLanguageBaseName = "HV_ENU";

/// "HV_ENU.lng": the library loaded when no language is marked default.
std::string DefaultLanguageLibrary();

/// The language list from the bytes of languages.xml. No XML parsing: the bytes are split at
/// line feed and each line is searched for the markers name=" , dll=" and default="true" (the
/// quotes being double quotes). A line holding the first two, each followed later by a closing
/// quote, is one entry: name and library are the characters up to that quote, default is true
/// exactly when the third marker occurs anywhere in the line. Other lines are skipped, so an
/// entry broken over two lines is not recognised; attribute order and extra attributes do not
/// matter; a trailing carriage return does no harm. Texts are kept as the bytes stand (UTF-8).
LanguageList ParseLanguageList(std::string_view bytes);

/// Empties `list`, then reads the file at `path` into it. False (list empty) when the file
/// cannot be read.
bool ReadLanguageList(const std::string& path, LanguageList& list);

/// languages.xml as this program writes it: the line <?xml version="1.0" encoding="utf-8"?>,
/// the line <Languages>, per entry four spaces and
/// <Language name="NAME" dll="LIBRARY" default="true|false" />, the line </Languages>; every
/// line ends with a line feed. Names and libraries are written as they stand: ParseLanguageList
/// never yields one holding a double quote, so the file reads back to the same list.
std::string FormatLanguageList(const LanguageList& list);

/// Sets isDefault of every entry of `list` to (its number == defaultNumber), then rewrites the
/// file at `path` atomically. False when the file could not be written; the file is then as it
/// was, while the flags in memory are changed in any case.
bool WriteLanguageList(const std::string& path, LanguageList& list, std::int32_t defaultNumber);

/// The first entry marked default; null when none is.
const LanguageEntry* DefaultLanguage(const LanguageList& list);
/// The entry with this language number; null when none has it.
const LanguageEntry* FindLanguage(const LanguageList& list, std::int32_t number);
/// The first entry whose library equals `library` exactly (case counts); null when none does.
const LanguageEntry* FindLanguageByLibrary(const LanguageList& list, std::string_view library);

/// The library of the first entry marked default, or DefaultLanguageLibrary() when none is.
std::string SelectedLanguageLibrary(const LanguageList& list);

/// The language base name: the library of the first entry marked default cut before its last
/// "." (the whole name when it has none); kDefaultLanguageBaseName when no entry is marked.
/// It also names the language's material library (+ ".mtl") and machine library (+ ".mch").
std::string LanguageBaseName(const LanguageList& list);

}  // namespace halvorn
