/*
 * Turns a printf-style text and a list of typed values into a string, one placeholder at a time.
 * FormatText scans the text and rebuilds each placeholder from its flags, width and precision, and
 * FormatOne completes it to suit the argument's actual type before calling snprintf. The format
 * therefore never decides which type snprintf reads.
 */
#include "session/window/text_format.h"

#include <cstdio>
#include <cstring>

namespace halvorn {

namespace {

constexpr std::string_view kFlags = "-+ #0";
constexpr std::string_view kLengthModifiers = "hlLqjzt";
constexpr std::string_view kConversions = "diouxXeEfFgGaAcs";

// Expects the placeholder without length modifier or conversion, such as "%5.1". Output beyond 511
// characters is cut off.
std::string FormatOne(std::string placeholder, char conversion, const TextArgument& argument) {
    char buffer[512];
    if (const auto* text = std::get_if<std::string>(&argument)) {
        placeholder += 's';
        std::snprintf(buffer, sizeof buffer, placeholder.c_str(), text->c_str());
    } else if (std::strchr("eEfFgGaA", conversion)) {
        const double value = std::holds_alternative<double>(argument)
                                 ? std::get<double>(argument)
                                 : static_cast<double>(std::get<long long>(argument));
        placeholder += conversion;
        std::snprintf(buffer, sizeof buffer, placeholder.c_str(), value);
    } else {
        // A real number loses its fraction here: 2.7 under %d gives 2.
        const long long value = std::holds_alternative<long long>(argument)
                                    ? std::get<long long>(argument)
                                    : static_cast<long long>(std::get<double>(argument));
        // %i, %c and %s have no use for a number here, so they become d: 5 under %s prints through
        // "%lld" as 5.
        const char integer = std::strchr("ouxX", conversion) ? conversion : 'd';
        placeholder += "ll";
        placeholder += integer;
        std::snprintf(buffer, sizeof buffer, placeholder.c_str(), value);
    }
    return buffer;
}

}  // namespace

std::string FormatText(std::string_view format, const std::vector<TextArgument>& arguments) {
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        std::string placeholder = "%";
        while (j < format.size() && kFlags.find(format[j]) != std::string_view::npos)
            placeholder += format[j++];
        while (j < format.size() && format[j] >= '0' && format[j] <= '9' && placeholder.size() < 8)
            placeholder += format[j++];
        if (j < format.size() && format[j] == '.') {
            placeholder += format[j++];
            while (j < format.size() && format[j] >= '0' && format[j] <= '9' &&
                   placeholder.size() < 12)
                placeholder += format[j++];
        }
        // Length modifiers are dropped because FormatOne adds its own "ll"; %d and %ld both end up
        // as "%lld".
        while (j < format.size() && kLengthModifiers.find(format[j]) != std::string_view::npos)
            ++j;
        if (j >= format.size() || kConversions.find(format[j]) == std::string_view::npos) {
            // For "%y" this copies only the "%"; the scan resumes at the "y", and no argument is
            // used up.
            out += format.substr(i, j - i);  // not a placeholder: kept as it stands
            i = j;
            continue;
        }
        if (next < arguments.size())
            out += FormatOne(placeholder, format[j], arguments[next]);
        ++next;
        i = j + 1;
    }
    return out;
}

}  // namespace halvorn
