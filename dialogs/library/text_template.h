#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

/// Fills a printf-style text from a language library without handing it to printf: each
/// conversion ("%s", "%d", "%.0f", any flags, width or precision) is replaced by the next of
/// `values`, already formatted by the caller; "%%" gives "%". A conversion without a value left
/// gives the empty text, so a translated text can never read past its arguments.
std::string FillTextTemplate(std::string_view format, const std::vector<std::string>& values);

}  // namespace halvorn
