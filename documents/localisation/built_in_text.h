#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace halvorn {

/// One text of the program's own string table.
struct BuiltInEntry {
    std::uint32_t number;
    std::string_view text;  ///< UTF-8, escapes resolved
};

/// The program's own string table, compiled into the program: the English master table,
/// ascending by number, generated at build time from resources/strings/HV_ENU.lng. It serves
/// the few texts needed while no language library is loaded (start-up failures before the
/// library is chosen, and the message that a chosen library could not be loaded).
std::span<const BuiltInEntry> BuiltInTable();

/// The program's own text with this number, uncut; empty when the table has none.
std::string_view BuiltInText(std::uint32_t number);

}  // namespace halvorn
