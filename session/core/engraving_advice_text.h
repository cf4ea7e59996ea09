#pragma once

#include <string>

#include "session/core/engraving_advice.h"
#include "session/core/resize_calculator.h"

namespace halvorn {

// The advice in words, from the texts by number of the current language (the built-in table
// when none is loaded). Lengths are shown in `unit`: millimetres, centimetres, or inches for
// any other unit.

/// A length in inches in `unit` (inches for pixels).
double LengthInUnit(double inches, SizeUnit unit);

/// "100.0 x 66.7 mm", "10.00 x 6.67 cm", "3.94 x 2.62 in" of a size in inches.
std::string EngravingSizeText(double widthInches, double heightInches, SizeUnit unit);
/// "0.102 mm", "0.0102 cm", "0.0040 in" of a length in inches.
std::string EngravingLengthText(double inches, SizeUnit unit);

/// The sentence of one item of `advice`, with its figures.
std::string AdviceItemText(const EngravingAdvice& advice, const AdviceItem& item, SizeUnit unit);
/// The sentence of the recommended resample; empty when there is none.
std::string AdviceActionText(const EngravingAdvice& advice, SizeUnit unit);

}  // namespace halvorn
