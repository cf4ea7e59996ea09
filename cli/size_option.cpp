#include "cli/size_option.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace halvorn::cli {

namespace {

struct Side {
    double value = 0.0;  ///< 0: not given
    std::optional<SizeUnit> unit;
};

std::optional<SizeUnit> UnitByName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "mm")
        return SizeUnit::Millimetres;
    if (lower == "cm")
        return SizeUnit::Centimetres;
    if (lower == "in")
        return SizeUnit::Inches;
    return std::nullopt;
}

/// "100", "100mm", "3.5in"; false for anything else.
bool ReadSide(std::string_view text, Side& side) {
    std::size_t digits = 0;
    while (digits < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.'))
        ++digits;
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + digits, value, std::chars_format::fixed);
    if (digits == 0 || error != std::errc() || end != text.data() + digits ||
        !std::isfinite(value) || !(value > 0.0))
        return false;
    side.value = value;
    if (digits < text.size()) {
        side.unit = UnitByName(text.substr(digits));
        if (!side.unit)
            return false;
    }
    return true;
}

double ToInches(double value, SizeUnit unit) {
    switch (unit) {
        case SizeUnit::Millimetres:
            return value / 25.4;
        case SizeUnit::Centimetres:
            return value / 2.54;
        case SizeUnit::Inches:
        case SizeUnit::Pixels:
            break;
    }
    return value;
}

}  // namespace

bool ReadSizeOption(std::string_view text, SizeOption& size, std::string& error) {
    const std::string quoted = "--size: '" + std::string(text) + "'";
    const auto x = text.find_first_of("xX");
    Side width;
    Side height;
    const bool formed = x == std::string_view::npos
                            ? ReadSide(text, width)
                            : (x == 0 || ReadSide(text.substr(0, x), width)) &&
                                  ReadSide(text.substr(x + 1), height);
    if (!formed) {
        error = quoted +
                " is no size: a width, x and a height, or both, each a positive number with mm, "
                "cm or in (100mm, x4in, 100x80mm)";
        return false;
    }
    const std::optional<SizeUnit> unit = width.unit ? width.unit : height.unit;
    if (!unit) {
        error = quoted + " needs a unit: mm, cm or in (100mm, x4in, 100x80mm)";
        return false;
    }
    size.unit = *unit;
    size.size.width = ToInches(width.value, width.unit.value_or(*unit));
    size.size.height = ToInches(height.value, height.unit.value_or(*unit));
    size.text = std::string(text);
    return true;
}

SizeUnit ShownUnit(const std::optional<SizeOption>& size, const std::string& preferenceUnits) {
    if (size)
        return size->unit;
    const SizeUnit unit = SizeUnitFromText(preferenceUnits);
    return unit == SizeUnit::Pixels ? SizeUnit::Inches : unit;
}

}  // namespace halvorn::cli
