#include "session/core/report_format.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace halvorn {

namespace {

/// One conversion of a printf format, parsed: flags, width, precision and the conversion
/// character. `length` is how many characters it took.
struct Conversion {
    bool leftAlign = false;
    bool zeroPad = false;
    bool plus = false;
    bool space = false;
    int width = 0;
    int precision = -1;
    char type = 0;
    std::size_t length = 0;
    bool supported = false;
};

Conversion ParseConversion(const std::string& format, std::size_t start) {
    Conversion c;
    std::size_t i = start + 1;
    for (; i < format.size() && std::strchr("-0+ #", format[i]) != nullptr; ++i) {
        c.leftAlign |= format[i] == '-';
        c.zeroPad |= format[i] == '0';
        c.plus |= format[i] == '+';
        c.space |= format[i] == ' ';
    }
    for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
        c.width = std::min(c.width * 10 + (format[i] - '0'), 1000);
    if (i < format.size() && format[i] == '.') {
        c.precision = 0;
        for (++i; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
            c.precision = std::min(c.precision * 10 + (format[i] - '0'), 100);
    }
    for (; i < format.size() && std::strchr("hlLqjzt", format[i]) != nullptr; ++i) {
    }
    if (i < format.size()) {
        c.type = format[i];
        c.supported = std::strchr("dif", c.type) != nullptr;
        ++i;
    }
    c.length = i - start;
    return c;
}

/// The digits of `arg` for `c`, or nothing when the kinds do not match.
bool Digits(const Conversion& c, const ReportArg& arg, std::string& out) {
    char buffer[400];
    std::to_chars_result written{};
    if (c.type == 'f') {
        const double* value = std::get_if<double>(&arg);
        if (value == nullptr)
            return false;
        written = std::to_chars(buffer, buffer + sizeof buffer, *value, std::chars_format::fixed,
                                c.precision < 0 ? 6 : c.precision);
    } else {
        const long long* value = std::get_if<long long>(&arg);
        if (value == nullptr)
            return false;
        written = std::to_chars(buffer, buffer + sizeof buffer, *value);
    }
    if (written.ec != std::errc())
        return false;
    out.assign(buffer, written.ptr);
    return true;
}

std::string Pad(const Conversion& c, std::string digits) {
    const bool negative = !digits.empty() && digits.front() == '-';
    std::string sign = negative ? "-" : c.plus ? "+" : c.space ? " " : "";
    if (negative)
        digits.erase(0, 1);
    const std::size_t width = static_cast<std::size_t>(c.width);
    const std::size_t used = sign.size() + digits.size();
    if (used >= width)
        return sign + digits;
    const std::size_t fill = width - used;
    if (c.leftAlign)
        return sign + digits + std::string(fill, ' ');
    if (c.zeroPad)
        return sign + std::string(fill, '0') + digits;
    return std::string(fill, ' ') + sign + digits;
}

}  // namespace

std::string FormatReportText(const std::string& format, const std::vector<ReportArg>& args) {
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const std::size_t percent = format.find('%', i);
        if (percent == std::string::npos) {
            out.append(format, i, std::string::npos);
            break;
        }
        out.append(format, i, percent - i);
        if (percent + 1 < format.size() && format[percent + 1] == '%') {
            out += '%';
            i = percent + 2;
            continue;
        }
        const Conversion c = ParseConversion(format, percent);
        std::string digits;
        if (c.supported && next < args.size() && Digits(c, args[next], digits)) {
            out += Pad(c, std::move(digits));
            ++next;
        } else {
            out.append(format, percent, c.length);
        }
        i = percent + c.length;
    }
    return out;
}

std::string FillTextPieces(const std::string& format, const std::vector<std::string>& pieces) {
    std::string filled;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            filled += "%%";
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' &&
                   next < pieces.size()) {
            for (const char c : pieces[next])
                filled += c == '%' ? std::string("%%") : std::string(1, c);
            ++next;
            ++i;
        } else {
            filled += format[i];
        }
    }
    return filled;
}

}  // namespace halvorn
