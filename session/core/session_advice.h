#pragma once

#include <optional>

#include "session/core/engraving_advice.h"
#include "session/core/resize_calculator.h"

namespace halvorn {

class Session;

/// The advice on the session's working image on the session's machine (AdviceInputFor its
/// working settings). Once the image was resampled, an enlargement is measured against the
/// photograph's own pixels. Without an image the advice has no items.
EngravingAdvice SessionAdvice(const Session& session);

/// Where "Resize for Engraving..." opens the resize dialog: the working image as it is, and as
/// the new size the resample the advice recommends, else the image's physical size at the
/// resolution the advice resamples to (the engraver's). Empty without an image or without a
/// resolution to resample to.
std::optional<ResizeSizes> EngravingResizeStart(const Session& session,
                                                const EngravingAdvice& advice);

/// The unit a size to engrave at is typed in: the preferences' unit, inches for pixels.
SizeUnit EngravingUnit(const std::string& units);

}  // namespace halvorn
