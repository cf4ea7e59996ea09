#include "engine/material_colour.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace halvorn {

namespace {

bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// For a number text out of a double's range: true when it is too large (rather than too
/// small). The decimal (or, for hexadecimal, binary) magnitude is the count of digits before
/// the point after leading zeros, less the zeros leading the fraction, plus the exponent.
bool OverflowsUpwards(std::string_view digits, bool hex) {
    const std::string_view exponentMarks = hex ? "pP" : "eE";
    const std::size_t e = digits.find_first_of(exponentMarks);
    long long magnitude = 0;
    if (e != std::string_view::npos) {
        std::string_view exp = digits.substr(e + 1);
        const bool negative = !exp.empty() && exp[0] == '-';
        if (!exp.empty() && (exp[0] == '-' || exp[0] == '+'))
            exp.remove_prefix(1);
        for (const char c : exp) {
            magnitude = std::min(magnitude * 10 + (c - '0'), 1000000000LL);
        }
        if (negative)
            magnitude = -magnitude;
        digits = digits.substr(0, e);
    }
    const long long scale = hex ? 4 : 1;
    const std::size_t point = std::min(digits.find('.'), digits.size());
    const std::size_t firstNonZero = digits.find_first_not_of("0.");
    if (firstNonZero == std::string_view::npos)
        return false;
    if (firstNonZero < point) {
        magnitude += scale * static_cast<long long>(point - firstNonZero);
    } else {
        magnitude -= scale * static_cast<long long>(firstNonZero - point - 1);
    }
    return magnitude > 0;
}

/// One "%lf" conversion at the front of `text`: optional white space, an optional sign, then
/// a decimal number (with exponent), a hexadecimal "0x" number, "inf", "infinity" or "nan".
/// Consumes what it read and returns true, or returns false with `text` unchanged.
bool ScanDouble(std::string_view& text, double& value) {
    std::size_t i = 0;
    while (i < text.size() && IsScanSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    double v = 0.0;
    std::from_chars_result r{first, std::errc::invalid_argument};
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        r = std::from_chars(first + 2, last, v, std::chars_format::hex);
    }
    if (r.ec == std::errc::invalid_argument) {
        // A leading sign was consumed above, so a second one is not a number.
        if (first != last && (*first == '+' || *first == '-'))
            return false;
        r = std::from_chars(first, last, v, std::chars_format::general);
    }
    if (r.ec == std::errc::result_out_of_range) {
        // What the C library's conversion gives for such a text: ±HUGE_VAL or a zero.
        const bool hex =
            first + 2 <= r.ptr && first[0] == '0' && (first[1] == 'x' || first[1] == 'X');
        const std::string_view digits(first, static_cast<std::size_t>(r.ptr - first));
        v = OverflowsUpwards(hex ? digits.substr(2) : digits, hex) ? HUGE_VAL : 0.0;
    } else if (r.ec != std::errc{}) {
        return false;
    }
    value = negative ? -v : v;
    text.remove_prefix(static_cast<std::size_t>(r.ptr - text.data()));
    return true;
}

bool ScanLabel(std::string_view& text, std::string_view label) {
    if (!text.starts_with(label))
        return false;
    text.remove_prefix(label.size());
    return true;
}

double Clamp255(double v) {
    if (std::isnan(v))
        return 0.0;
    return std::clamp(v, 0.0, 255.0);
}

}  // namespace

bool MaterialColour::IsZero() const {
    return brightness == 0.0 && contrast == 0.0 && red == 0.0 && green == 0.0 && blue == 0.0;
}

bool MaterialColour::AdjustsPicture() const {
    for (const double v : {brightness, contrast, red, green, blue}) {
        if (std::fabs(v) >= 0.001)
            return true;
    }
    return false;
}

MaterialColour ParseMaterialColour(std::string_view text) {
    MaterialColour colour;
    if (text.size() < 2 || !text.starts_with("B:"))
        return colour;
    struct Item {
        std::string_view label;
        double MaterialColour::*value;
    };
    static constexpr Item kItems[] = {
        {"B:", &MaterialColour::brightness}, {",C:", &MaterialColour::contrast},
        {",R:", &MaterialColour::red},       {",G:", &MaterialColour::green},
        {",BL:", &MaterialColour::blue},
    };
    for (const Item& item : kItems) {
        double v = 0.0;
        if (!ScanLabel(text, item.label) || !ScanDouble(text, v))
            break;
        colour.*item.value = v;
    }
    return colour;
}

double ContrastFactor(const MaterialColour& colour) {
    const double c = colour.contrast * 255.0;
    return (c + 255.0) * 259.0 / ((259.0 - c) * 255.0);
}

void AdjustGeneratedSurfaceColour(ProcessParameters& params, const MaterialColour& colour) {
    if (colour.IsZero())
        return;
    const double f = ContrastFactor(colour);
    const double b = colour.brightness * 255.0;
    const double r = colour.red * 255.0;
    const double g = colour.green * 255.0;
    const double bl = colour.blue * 255.0;
    auto& sc = params.surfaceColour;
    const double blueBase = sc[0];
    const double greenBase = sc[1];
    const double redBase = sc[2];
    sc[0] = static_cast<float>(Clamp255(bl - g - r + b + ((blueBase - 128.0) * f + 128.0)));
    sc[1] = static_cast<float>(Clamp255(g - bl - r + b + ((greenBase - 128.0) * f + 128.0)));
    sc[2] = static_cast<float>(Clamp255(r - bl - g + b + ((redBase - 128.0) * f + 128.0)));
    for (std::size_t i = 3; i < 6; ++i) {
        const double spread = static_cast<double>(sc[i]) * f;
        sc[i] = spread > 0.0 ? static_cast<float>(spread) : 0.0f;
    }
}

void AdjustPictureColour(PaletteEntry& entry, const MaterialColour& colour) {
    const double f = ContrastFactor(colour);
    const double b = colour.brightness * 255.0;
    auto adjust = [&](std::uint8_t v, double tint) {
        return static_cast<std::uint8_t>(Clamp255((v - 128.0) * f + 128.0 + tint + b));
    };
    entry.blue = adjust(entry.blue, colour.blue * 255.0);
    entry.green = adjust(entry.green, colour.green * 255.0);
    entry.red = adjust(entry.red, colour.red * 255.0);
}

}  // namespace halvorn
