#pragma once

#include <functional>
#include <string>

#include "gcode/gcode_writer.h"
#include "session/core/resize_calculator.h"

namespace halvorn {

/// The job estimate of a session as the information panel and the report show it.
struct JobEstimateTexts {
    /// "3 min 07 s"; for a job that cannot be written, why (the text of its error).
    std::string time;
    /// What is burned and where the head goes, in millimetres, centimetres or inches (text
    /// 41412, 41413 or 41414): "101.6 x 76.2 mm (head 106.6 x 76.2 mm)"; text 41545 alone when
    /// nothing is burned; empty for a job that cannot be written.
    std::string extent;

    bool operator==(const JobEstimateTexts&) const = default;
};

/// The texts of `result` (an estimate of EstimateGcode), lengths in `unit` (inches for pixels).
/// `text` gives texts by number.
JobEstimateTexts MakeJobEstimateTexts(const GcodeResult& result, SizeUnit unit,
                                      const std::function<std::string(int)>& text);

}  // namespace halvorn
