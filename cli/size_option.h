#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "session/core/engraving_advice.h"
#include "session/core/resize_calculator.h"

namespace halvorn::cli {

/// --size: the physical size to engrave at.
struct SizeOption {
    EngravingSize size;                     ///< inches; a side of 0 follows the aspect ratio
    SizeUnit unit = SizeUnit::Millimetres;  ///< the unit written (the width's when both have one)
    std::string text;                       ///< as given, for messages
};

/// Reads "W", "xH" or "WxH", each side a positive number with the unit mm, cm or in ("100mm",
/// "x4in", "100x80mm", "10cmx4in"). A unit written on one side only applies to both; a size
/// without any unit is refused. False with a message for the user.
bool ReadSizeOption(std::string_view text, SizeOption& size, std::string& error);

/// The unit lengths are shown in: the one of --size, else the preferences' unit ("mm", "cm",
/// anything else inches).
SizeUnit ShownUnit(const std::optional<SizeOption>& size, const std::string& preferenceUnits);

}  // namespace halvorn::cli
