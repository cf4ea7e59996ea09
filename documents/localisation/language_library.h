#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "documents/localisation/string_file.h"

namespace halvorn {

/// The text of a number the loaded library does not hold.
inline constexpr std::string_view kMissingString = "[MISSING STRING]";
/// Texts by number are cut to this many UTF-16 code units (a text buffer of 512 with its end).
inline constexpr std::size_t kMaxTextUnits = 511;
/// Menu texts are cut to this many UTF-16 code units (a buffer of 256 with its end).
inline constexpr std::size_t kMaxMenuTextUnits = 255;

/// One loaded language library: its string table, held from a successful Load until the next
/// Load or Free. Not thread-safe; used on the UI thread.
class LanguageLibrary {
  public:
    /// Frees the current table, then reads the string-table file at `path`. False when the file
    /// is missing, unreadable or malformed; no library is loaded then.
    bool Load(const std::string& path);
    /// Frees the loaded table, if any.
    void Free();
    bool IsLoaded() const { return table_.has_value(); }
    /// The path given to the last successful Load; empty when nothing is loaded.
    const std::string& Path() const { return path_; }

    /// Text by number: with a library loaded, its text cut to kMaxTextUnits (never inside a
    /// character), or kMissingString when the number is missing or its text is empty; with no
    /// library, the empty text.
    std::string Text(std::uint32_t number) const;

    /// Menu text: the text cut to kMaxMenuTextUnits; empty when no library is loaded, the number
    /// is missing or its text is empty (the caller then keeps the item's current text).
    std::string MenuText(std::uint32_t number) const;

  private:
    std::optional<StringTable> table_;
    std::string path_;
};

}  // namespace halvorn
