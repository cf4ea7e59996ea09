#pragma once

#include <functional>
#include <string>

namespace halvorn {

/// How lengths and speeds (stored in inches and inches per second) are shown.
struct LengthUnit {
    double factor = 1.0;
    std::string length;  ///< "mm", "cm", or text 40522 for inches
    std::string speed;   ///< "mm/s", "cm/s", or text 40523 for inches per second
};

/// The unit of the settings' `units`: "mm" 25.4, "cm" 2.54, anything else inches.
/// `text` gives texts by number.
LengthUnit UnitFor(const std::string& units, const std::function<std::string(int)>& text);

}  // namespace halvorn
