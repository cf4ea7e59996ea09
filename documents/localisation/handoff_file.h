#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

/// The installer hand-off file: a text file that an installer writes into the application
/// folder to pass on the language chosen during installation. Its first line is free (for
/// example the installer's name); its second line holds the three-letter language code, such
/// as "ENU" or "DEU", which names the language library "HV_" + code + ".lng". The program reads
/// it at start-up and then deletes it.
inline constexpr std::string_view kHandOffFileName = "language.txt";

/// The second line exactly as its bytes stand, with one trailing carriage return removed; empty
/// when the file has no second line. Nothing when the file cannot be read.
std::optional<std::string> ReadHandOffLine(const std::string& path);

/// The language code of the second line: its ASCII letters and digits only, upper-cased (so
/// " enu\r" gives "ENU"); empty when none are left. Nothing when the file cannot be read.
std::optional<std::string> ReadHandOffCode(const std::string& path);

/// "HV_" + code + ".lng", each byte of `code` taken as one character (Latin-1) so that the name
/// compares with the UTF-8 library names of the language list.
std::string HandOffLibraryName(std::string_view code);

}  // namespace halvorn
