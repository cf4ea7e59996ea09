#pragma once

#include <string>
#include <string_view>

#include "documents/localisation/string_file.h"

namespace halvorn {

/// A C++ string literal (with its quotes) holding exactly the bytes of `text`: printable ASCII
/// as it stands except '"', '\\' and '?', which are escaped, line feed, carriage return and tab
/// as \n, \r, \t, every other byte as a three-digit octal escape.
std::string CppStringLiteral(std::string_view text);

/// The C++ source that defines BuiltInTable() (documents/localisation/built_in_text.h) holding
/// `table` in ascending order; `sourceName` names the table file in the source's first comment.
/// The same table always gives the same bytes.
std::string BuiltInTableSource(const StringTable& table, std::string_view sourceName);

}  // namespace halvorn
