#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/process_parameters.h"

namespace halvorn::cli {

/// What a field of ProcessParameters holds, for `params fields` and the checks of `--set`.
struct FieldInfo {
    std::string_view name;
    std::string_view unit;  ///< "" when the value has none
    /// The fields the parameter panel edits take only what the panel can set: the range of
    /// the panel's rows (PanelFieldRanges).
    bool panel = false;
    double minimum = 0.0;
    double maximum = 0.0;  ///< infinite: no upper limit
    bool odd = false;      ///< the panel sets odd values only (edgeExtent)
};

/// The field's entry; a field without one (the material's tables) takes any value its type
/// holds and has no unit.
const FieldInfo* FindFieldInfo(std::string_view name);

/// The panel's range as text, e.g. "0..255", "-100..100", "at least 10", "odd 1..101";
/// empty for a field the panel does not edit.
std::string RangeText(const FieldInfo& info);

/// Empty when `params`'s value of `field` is one the panel allows (or the panel does not edit
/// the field); else the message "thresholdLevel: 300 is outside the panel's range 0..255".
std::string CheckPanelRange(const ProcessParameters& params, std::string_view field);

/// One line per field in stored order, reserved and unused ones left out:
/// "name<TAB>type<TAB>unit<TAB>range" (range "panel 0..255", or "any").
std::string FieldsText();

}  // namespace halvorn::cli
