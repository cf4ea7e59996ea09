#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

// Text forms of the values stored in the program's XML documents, and the rules by which the
// program reads a number at the start of a text (documents and edits alike): ScanLeadingReal and
// ScanLeadingInteger, with the readers built on them. Every conversion here is independent of
// the process locale: the decimal separator is always ".", whatever LC_NUMERIC says, so a
// document written on a German desktop reads the same everywhere.

/// "1" for true, "0" for false.
std::string FormatBoolean(bool value);

/// True only for the text "1" exactly; every other text, including "true", " 1" and "01",
/// is false.
bool ReadBoolean(std::string_view text);

/// Decimal digits with a leading "-" when negative; no "+" sign, no grouping.
std::string FormatInteger(std::int64_t value);

/// Fixed-point text with `decimals` digits after "." (0 to 17; 0 writes no "."), rounded as
/// the C library's "%.Nf" rounds the exact binary value (ties to even). 29.6f with 0 decimals
/// is "30"; "%f" is 6 decimals. NaN and infinities give "nan", "inf", "-inf".
std::string FormatReal(double value, int decimals);

/// A number at the start of a text, as scanned by ScanLeadingReal.
struct ScannedReal {
    double value = 0.0;
    std::size_t length = 0;  ///< characters consumed, leading white space included
};

/// Scans the longest leading decimal floating-point number: leading white space (space, tab,
/// line feed, vertical tab, form feed, carriage return) skipped, an optional sign, digits with
/// an optional ".", at least one digit, then an optional exponent ("e" or "E", optional sign,
/// digits; without digits the "e" is not part of the number). Hexadecimal forms, "inf" and
/// "nan" are not numbers here. Double precision; a magnitude beyond the largest double gives
/// nothing, one too small for a double gives 0.
std::optional<ScannedReal> ScanLeadingReal(std::string_view text);

/// The real number at the start of `text` as a 32-bit float: nothing when the text does not
/// begin with a number (after white space) or when its magnitude lies beyond the largest
/// float. Letters after the number are ignored ("1.5mm" is 1.5). A magnitude too small for a
/// float reads as 0 (or the nearest subnormal). Correctly rounded from the decimal text.
std::optional<float> ReadReal(std::string_view text);

/// ReadReal, or 0 when the text is not a number.
float ReadRealOrZero(std::string_view text);

/// Truncation towards zero of a float into a 32-bit integer; 0 for NaN and for values outside
/// the 32-bit range (which have no integer part that fits).
std::int32_t TruncateToInteger(float value);

/// The "truncating" integer rule: the text read as a real number (ReadReal), then truncated
/// towards zero; 0 when the text is not a number or lies outside the 32-bit range.
std::int32_t ReadTruncatedInteger(std::string_view text);

/// A whole number at the start of a text, as scanned by ScanLeadingInteger.
struct ScannedInteger {
    std::int32_t value = 0;  ///< saturated at the ends of the 32-bit range
    bool inRange = true;     ///< false when the digits give a number beyond that range
};

/// The "leading integer" rule: leading white space skipped (as for ScanLeadingReal), an
/// optional sign, then the longest run of decimal digits; trailing text is ignored. Nothing
/// when there are no digits. "12abc" is 12, "  -7" is -7; "abc", "-" and "+-1" are nothing.
std::optional<ScannedInteger> ScanLeadingInteger(std::string_view text);

/// The leading-integer rule for documents: 0 when there are no digits; values beyond the
/// 32-bit range saturate at its ends.
std::int32_t ReadLeadingInteger(std::string_view text);

/// The "strict" integer rule: the whole text must be an optional "-" or "+" followed by one or
/// more decimal digits, with no white space, inside the 32-bit range; anything else gives
/// nothing, so the caller keeps its previous value.
std::optional<std::int32_t> ReadStrictInteger(std::string_view text);

}  // namespace halvorn
