#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace halvorn {

/// One value for a printf-style text: an integer, a real number or a text.
using TextArgument = std::variant<long long, double, std::string>;

/// Fills the placeholders of a printf-style text by number (%d, %u, %.3f, %s, %%, with flags,
/// width and precision) from `arguments` in order. Each placeholder is formatted on its own
/// and converted to the argument's kind, so a translated text whose placeholders do not match
/// the arguments gives wrong digits but never reads past them; a missing argument gives
/// nothing.
std::string FormatText(std::string_view format, const std::vector<TextArgument>& arguments);

}  // namespace halvorn
