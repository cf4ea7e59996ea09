#include "documents/text_values.h"

#include <locale.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace halvorn {

namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

/// The "C" locale, created once; strtof_l/strtod_l under it never see a "," separator.
locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

/// Finds the decimal number at the start of `text` (see ScanLeadingReal). Returns the
/// position of its first character (sign included) and its end, or nothing.
struct NumberSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

std::optional<NumberSpan> FindLeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    const std::size_t begin = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return NumberSpan{begin, i};
}

}  // namespace

std::string FormatBoolean(bool value) {
    return value ? "1" : "0";
}

bool ReadBoolean(std::string_view text) {
    return text == "1";
}

std::string FormatInteger(std::int64_t value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string FormatReal(double value, int decimals) {
    if (decimals < 0)
        decimals = 0;
    if (decimals > 17)
        decimals = 17;
    // The largest double has 309 integer digits; with sign, "." and 17 decimals this fits.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer.data(), result.ptr);
}

std::optional<ScannedReal> ScanLeadingReal(std::string_view text) {
    const auto span = FindLeadingNumber(text);
    if (!span)
        return std::nullopt;
    const std::string number(text.substr(span->begin, span->end - span->begin));
    errno = 0;
    char* end = nullptr;
    const double value = strtod_l(number.c_str(), &end, CLocale());
    if (errno == ERANGE && std::isinf(value))
        return std::nullopt;
    return ScannedReal{value, span->end};
}

std::optional<float> ReadReal(std::string_view text) {
    const auto span = FindLeadingNumber(text);
    if (!span)
        return std::nullopt;
    const std::string number(text.substr(span->begin, span->end - span->begin));
    errno = 0;
    char* end = nullptr;
    const float value = strtof_l(number.c_str(), &end, CLocale());
    if (errno == ERANGE && std::isinf(value))
        return std::nullopt;
    return value;
}

float ReadRealOrZero(std::string_view text) {
    return ReadReal(text).value_or(0.0f);
}

std::int32_t TruncateToInteger(float value) {
    if (!std::isfinite(value))
        return 0;
    const double truncated = std::trunc(static_cast<double>(value));
    if (truncated < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        truncated > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return 0;
    }
    return static_cast<std::int32_t>(truncated);
}

std::int32_t ReadTruncatedInteger(std::string_view text) {
    const auto value = ReadReal(text);
    return value ? TruncateToInteger(*value) : 0;
}

std::optional<ScannedInteger> ScanLeadingInteger(std::string_view text) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size() || !IsDigit(text[i]))
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kMax + 2)
            magnitude = kMax + 2;  // beyond both ends; keeps the sum bounded
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > kMax)
        return ScannedInteger{static_cast<std::int32_t>(kMax), false};
    if (value < kMin)
        return ScannedInteger{static_cast<std::int32_t>(kMin), false};
    return ScannedInteger{static_cast<std::int32_t>(value), true};
}

std::int32_t ReadLeadingInteger(std::string_view text) {
    const std::optional<ScannedInteger> scanned = ScanLeadingInteger(text);
    return scanned ? scanned->value : 0;
}

std::optional<std::int32_t> ReadStrictInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    std::int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace halvorn
