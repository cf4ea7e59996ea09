#pragma once

#include <string>
#include <variant>
#include <vector>

namespace halvorn {

/// An argument of FormatReportText.
using ReportArg = std::variant<long long, double>;

/// A printf-style `format` (a text from a language table) filled with `args`: "%d" and "%i"
/// take an integer, "%f" (with optional flags, width and precision) a real written with "."
/// whatever the locale, "%%" gives "%". A conversion that does not match its argument's kind,
/// or has none left, is copied as it stands, so a faulty translation cannot misread memory.
/// The report page and the engraving advice write their numbers with it.
std::string FormatReportText(const std::string& format, const std::vector<ReportArg>& args);

/// `format` with its "%s" filled from `pieces` in order (a piece's own "%" doubled, so that it
/// stays a percent sign), ready for FormatReportText; a "%s" without a piece left stays.
std::string FillTextPieces(const std::string& format, const std::vector<std::string>& pieces);

}  // namespace halvorn
