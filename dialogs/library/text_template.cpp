#include "dialogs/library/text_template.h"

#include <cctype>

namespace halvorn {

std::string FillTextTemplate(std::string_view format, const std::vector<std::string>& values) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        const std::string_view lengths = "hlLqjzt";
        while (j < format.size() && (!std::isalpha(static_cast<unsigned char>(format[j])) ||
                                     lengths.find(format[j]) != std::string_view::npos))
            ++j;
        if (j == format.size()) {
            out.append(format.substr(i));
            break;
        }
        if (next < values.size())
            out += values[next];
        ++next;
        i = j;
    }
    return out;
}

}  // namespace halvorn
