#include "session/core/session_advice.h"

#include "session/core/session.h"

namespace halvorn {

EngravingAdvice SessionAdvice(const Session& session) {
    AdviceInput in =
        AdviceInputFor(session.WorkingSettings(), session.ImageWidth(), session.ImageHeight());
    if (session.PhotoWidth() != in.width || session.PhotoHeight() != in.height) {
        in.sourceWidth = session.PhotoWidth();
        in.sourceHeight = session.PhotoHeight();
    }
    return EngravingAdvice(in);
}

std::optional<ResizeSizes> EngravingResizeStart(const Session& session,
                                                const EngravingAdvice& advice) {
    const double dpi = advice.Figures().resampleDpi;
    if (!session.HasImage() || !(dpi > 0.0))
        return std::nullopt;
    ResizeCalculator calc(static_cast<std::uint32_t>(session.ImageWidth()),
                          static_cast<std::uint32_t>(session.ImageHeight()),
                          session.WorkingSettings().params.imageDpiX, SizeUnit::Inches);
    if (const std::optional<ResampleAdvice>& action = advice.Action())
        calc.StartAt(action->width, action->height, action->dpi);
    else
        calc.SetValue(ResizeCalculator::Field::Dpi, dpi);  // the physical size kept
    if (calc.Sizes().newWidth == 0 || calc.Sizes().newHeight == 0)
        return std::nullopt;
    return calc.Sizes();
}

SizeUnit EngravingUnit(const std::string& units) {
    const SizeUnit unit = SizeUnitFromText(units);
    return unit == SizeUnit::Pixels ? SizeUnit::Inches : unit;
}

}  // namespace halvorn
