#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn::cli {

// Numbers as the command line reads and writes them: "." as the separator whatever the
// locale, nothing but the number in the text.

/// The shortest decimal form that reads back as the same float ("0.004", "1e+30", "-0");
/// "nan", "inf" or "-inf" for the values that are no finite numbers.
std::string FormatFloat(float value);

/// A finite real number: an optional sign, digits with an optional "." and exponent. Empty
/// for anything else, values beyond the float range included (spaces too).
std::optional<float> ParseFloat(std::string_view text);

/// A whole number with an optional sign, within [minimum, maximum]; empty otherwise.
std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t minimum,
                                         std::int64_t maximum);

/// `text` without the spaces and tabs at its ends.
std::string_view TrimSpaces(std::string_view text);

}  // namespace halvorn::cli
