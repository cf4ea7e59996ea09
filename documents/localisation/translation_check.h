#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "documents/localisation/string_file.h"

namespace halvorn {

/// The printf-style conversions of `text` in order, each as written: "%d", "%.2f", "%lf",
/// "%-5s", "%%". A "%" that starts no valid conversion gives the characters it took, so that a
/// stray "%" never goes unnoticed ("%" at the end, "%y").
std::vector<std::string> FormatPlaceholders(std::string_view text);

/// What keeps `translation` from standing in for `master`, one English line per problem:
/// a number in one table and not in the other; a text whose placeholders differ from the master
/// text's in kind or order; a text whose leading or trailing white space (space, tab, line feed,
/// carriage return) differs from the master text's, since callers join texts to other text.
/// Empty when the translation fits.
std::vector<std::string> CheckTranslation(const StringTable& master,
                                          const StringTable& translation);

}  // namespace halvorn
