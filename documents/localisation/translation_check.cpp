#include "documents/localisation/translation_check.h"

#include <cstring>

namespace halvorn {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

/// Length of the length modifier at text[i] ("hh", "h", "ll", "l", "L", "j", "z", "t", "I64",
/// "I32", "I"), 0 when there is none.
std::size_t LengthModifier(std::string_view text, std::size_t i) {
    for (const std::string_view modifier :
         {"hh", "ll", "I64", "I32", "h", "l", "L", "j", "z", "t", "I"}) {
        if (text.substr(i, modifier.size()) == modifier)
            return modifier.size();
    }
    return 0;
}

/// Skips a width or precision: digits or one "*".
std::size_t SkipCount(std::string_view text, std::size_t i) {
    if (i < text.size() && text[i] == '*')
        return i + 1;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i;
}

std::string_view LeadingSpace(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\n\r");
    return text.substr(0, first == std::string_view::npos ? text.size() : first);
}

std::string_view TrailingSpace(std::string_view text) {
    const std::size_t last = text.find_last_not_of(" \t\n\r");
    return last == std::string_view::npos ? text : text.substr(last + 1);
}

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty())
            out += ' ';
        out += item;
    }
    return out.empty() ? "(none)" : out;
}

}  // namespace

std::vector<std::string> FormatPlaceholders(std::string_view text) {
    std::vector<std::string> found;
    std::size_t i = 0;
    while ((i = text.find('%', i)) != std::string_view::npos) {
        const std::size_t start = i++;
        if (i < text.size() && text[i] == '%') {
            found.emplace_back("%%");
            ++i;
            continue;
        }
        while (i < text.size() && std::strchr("-+ #0'", text[i]) != nullptr)
            ++i;
        i = SkipCount(text, i);
        if (i < text.size() && text[i] == '.')
            i = SkipCount(text, i + 1);
        i += LengthModifier(text, i);
        if (i < text.size() && std::strchr("diouxXeEfFgGaAcCsSpn", text[i]) != nullptr)
            ++i;
        else if (i < text.size())
            ++i;  // not a conversion: keep the offending character
        found.emplace_back(text.substr(start, i - start));
    }
    return found;
}

std::vector<std::string> CheckTranslation(const StringTable& master,
                                          const StringTable& translation) {
    std::vector<std::string> problems;
    for (const auto& [number, text] : master) {
        const auto it = translation.find(number);
        const std::string id = "text " + std::to_string(number);
        if (it == translation.end()) {
            problems.push_back(id + " is missing from the translation");
            continue;
        }
        const auto expected = FormatPlaceholders(text);
        const auto actual = FormatPlaceholders(it->second);
        if (expected != actual) {
            problems.push_back(id + " has placeholders " + Join(actual) + " instead of " +
                               Join(expected));
        }
        if (LeadingSpace(text) != LeadingSpace(it->second)) {
            problems.push_back(id + " begins with other white space than the master text");
        }
        if (TrailingSpace(text) != TrailingSpace(it->second)) {
            problems.push_back(id + " ends with other white space than the master text");
        }
    }
    for (const auto& [number, text] : translation) {
        if (!master.contains(number)) {
            problems.push_back("text " + std::to_string(number) + " is not in the master table");
        }
    }
    return problems;
}

}  // namespace halvorn
