#include "session/core/engraving_advice.h"

#include <algorithm>
#include <cmath>

#include "session/core/resize_calculator.h"

namespace halvorn {

namespace {

using Field = ResizeCalculator::Field;

double EffectiveImageDpi(double dpi) {
    return dpi > 0.0 ? dpi : 96.0;
}

bool OutOfTolerance(double ratio) {
    return ratio > kAdviceTolerance || ratio < 1.0 / kAdviceTolerance;
}

std::optional<ResampleAdvice> FromCalculator(const ResizeCalculator& calc) {
    const ResizeSizes& s = calc.Sizes();
    if (s.newWidth == 0 || s.newHeight == 0)
        return std::nullopt;
    return ResampleAdvice{s.newWidth, s.newHeight, s.newDpiX};
}

}  // namespace

AdviceInput AdviceInputFor(const AppSettings& settings, int width, int height) {
    AdviceInput in;
    in.width = width;
    in.height = height;
    in.imageDpi = settings.params.imageDpiX;
    in.machineDpi = settings.params.machineDpi > 0.0f ? settings.params.machineDpi
                                                      : static_cast<double>(settings.model.dpi);
    in.resolutions = settings.model.resolutions;
    in.spotSize =
        settings.model.spotSize > 0.0f ? settings.model.spotSize : settings.params.spotSize;
    return in;
}

std::optional<ResampleAdvice> PixelsForSize(int width, int height, double imageDpi,
                                            const EngravingSize& size, double dpi) {
    if (width <= 0 || height <= 0 || !size.Valid() || !(dpi > 0.0))
        return std::nullopt;
    // The resize dialog in inches: the resolution is set first, then the side is typed.
    auto bySide = [&](Field field, double inches) {
        ResizeCalculator calc(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                              imageDpi, SizeUnit::Inches);
        calc.SetKeepAspect(true);
        calc.SetValue(Field::Dpi, dpi);
        calc.SetValue(field, inches);
        return calc;
    };
    if (size.height <= 0.0)
        return FromCalculator(bySide(Field::Width, size.width));
    const ResizeCalculator byHeight = bySide(Field::Height, size.height);
    if (size.width <= 0.0)
        return FromCalculator(byHeight);
    const ResizeCalculator byWidth = bySide(Field::Width, size.width);
    // Within the box: the width decides unless its height would not fit.
    return FromCalculator(byWidth.Sizes().newHeight <= byHeight.Sizes().newHeight ? byWidth
                                                                                  : byHeight);
}

EngravingAdvice::EngravingAdvice(const AdviceInput& input) : input_(input) {
    if (input_.width <= 0 || input_.height <= 0)
        return;
    const double imageDpi = EffectiveImageDpi(input_.imageDpi);
    figures_.imageWidthInches = input_.width / imageDpi;
    figures_.imageHeightInches = input_.height / imageDpi;
    figures_.engravedWidthInches = figures_.imageWidthInches;
    figures_.engravedHeightInches = figures_.imageHeightInches;
    figures_.resampleDpi = input_.resampleDpi > 0.0  ? input_.resampleDpi
                           : input_.machineDpi > 0.0 ? input_.machineDpi
                                                     : 0.0;
    items_.push_back({AdviceKind::ImageSize, AdviceSeverity::Info, advice_texts::kImageSize});
    if (input_.target) {
        figures_.targetPixels = PixelsForSize(input_.width, input_.height, input_.imageDpi,
                                              *input_.target, figures_.resampleDpi);
        if (const auto& t = figures_.targetPixels) {
            figures_.engravedWidthInches = t->width / t->dpi;
            figures_.engravedHeightInches = t->height / t->dpi;
            items_.push_back(
                {AdviceKind::TargetSize, AdviceSeverity::Info, advice_texts::kTargetSize});
        }
    }
    AddLinesPerPixel();
    AddSpotPitch();
    AddEnlargement();
    ChooseAction();
}

void EngravingAdvice::AddLinesPerPixel() {
    if (!(input_.machineDpi > 0.0))
        return;
    const double lines = input_.machineDpi / EffectiveImageDpi(input_.imageDpi);
    figures_.linesPerPixel = lines;
    if (lines > kAdviceTolerance)
        items_.push_back(
            {AdviceKind::LinesPerPixel, AdviceSeverity::Warning, advice_texts::kLinesTooMany});
    else if (lines < 1.0 / kAdviceTolerance)
        items_.push_back(
            {AdviceKind::LinesPerPixel, AdviceSeverity::Notice, advice_texts::kLinesTooFew});
    else
        items_.push_back(
            {AdviceKind::LinesPerPixel, AdviceSeverity::Info, advice_texts::kLinesFine});
}

void EngravingAdvice::AddSpotPitch() {
    if (!(input_.machineDpi > 0.0) || !(input_.spotSize > 0.0))
        return;
    // The line pitch is 1 / dpi inches, so spot / pitch = spot x dpi.
    const double ratio = input_.spotSize * input_.machineDpi;
    figures_.spotRatio = ratio;
    const auto distance = [](double r) { return std::abs(r - 1.0); };
    int best = 0;
    double bestRatio = 0.0;
    for (const int dpi : input_.resolutions) {
        if (dpi <= 0)
            continue;
        const double r = input_.spotSize * dpi;
        // Ties go to the finer resolution.
        if (best == 0 || distance(r) < distance(bestRatio) ||
            (distance(r) == distance(bestRatio) && dpi > best)) {
            best = dpi;
            bestRatio = r;
        }
    }
    if (best != 0 && best != static_cast<int>(std::round(input_.machineDpi)) &&
        distance(bestRatio) < distance(ratio) - 1e-9) {
        figures_.suggestedDpi = best;
        figures_.suggestedRatio = bestRatio;
    }
    if (ratio > kAdviceTolerance)
        items_.push_back(
            {AdviceKind::SpotPitch, AdviceSeverity::Notice, advice_texts::kSpotOverlap});
    else if (ratio < 1.0 / kAdviceTolerance)
        items_.push_back({AdviceKind::SpotPitch, AdviceSeverity::Notice, advice_texts::kSpotGaps});
    else
        items_.push_back({AdviceKind::SpotPitch, AdviceSeverity::Info, advice_texts::kSpotFine});
}

void EngravingAdvice::AddEnlargement() {
    const auto& t = figures_.targetPixels;
    const double neededW = t ? t->width : input_.width;
    const double neededH = t ? t->height : input_.height;
    const bool source = input_.sourceWidth > 0 && input_.sourceHeight > 0;
    const double haveW = source ? input_.sourceWidth : input_.width;
    const double haveH = source ? input_.sourceHeight : input_.height;
    figures_.enlargement = std::max(neededW / haveW, neededH / haveH);
    figures_.effectiveDpi = haveW / figures_.engravedWidthInches;
    if (neededW <= haveW && neededH <= haveH)
        return;
    const bool far = figures_.enlargement > kAdviceTolerance;
    items_.push_back({AdviceKind::Upsampling,
                      far ? AdviceSeverity::Warning : AdviceSeverity::Notice,
                      far ? advice_texts::kEnlargedFar : advice_texts::kEnlarged});
}

void EngravingAdvice::ChooseAction() {
    const double dpi = figures_.resampleDpi;
    if (!(dpi > 0.0))
        return;
    if (input_.target && !figures_.targetPixels)
        return;  // a size that cannot be engraved here: nothing else stands in for it
    if (const auto& t = figures_.targetPixels) {
        const bool samePixels = t->width == static_cast<std::uint32_t>(input_.width) &&
                                t->height == static_cast<std::uint32_t>(input_.height);
        if (!samePixels || std::abs(EffectiveImageDpi(input_.imageDpi) - dpi) > 1e-3)
            action_ = t;
        return;
    }
    if (!(figures_.linesPerPixel > 0.0) || !OutOfTolerance(figures_.linesPerPixel))
        return;
    ResizeCalculator calc(static_cast<std::uint32_t>(input_.width),
                          static_cast<std::uint32_t>(input_.height), input_.imageDpi,
                          SizeUnit::Inches);
    // Too many lines per pixel: the photo's pixels at the engraver's resolution (it engraves
    // smaller; a size to engrave at is the better question). Too few: the same physical size
    // with fewer pixels, which loses nothing the engraver can burn.
    calc.SetKeepPixels(figures_.linesPerPixel > kAdviceTolerance);
    calc.SetValue(Field::Dpi, dpi);
    action_ = FromCalculator(calc);
}

const AdviceItem* EngravingAdvice::Find(AdviceKind kind) const {
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [kind](const AdviceItem& item) { return item.kind == kind; });
    return found == items_.end() ? nullptr : &*found;
}

AdviceSeverity EngravingAdvice::Worst() const {
    AdviceSeverity worst = AdviceSeverity::Info;
    for (const AdviceItem& item : items_)
        worst = std::max(worst, item.severity);
    return worst;
}

const char* AdviceKindName(AdviceKind kind) {
    switch (kind) {
        case AdviceKind::ImageSize:
            return "imageSize";
        case AdviceKind::TargetSize:
            return "targetSize";
        case AdviceKind::LinesPerPixel:
            return "linesPerPixel";
        case AdviceKind::SpotPitch:
            return "spotPitch";
        case AdviceKind::Upsampling:
            return "upsampling";
    }
    return "";
}

const char* AdviceSeverityName(AdviceSeverity severity) {
    switch (severity) {
        case AdviceSeverity::Info:
            return "info";
        case AdviceSeverity::Notice:
            return "notice";
        case AdviceSeverity::Warning:
            return "warning";
    }
    return "";
}

}  // namespace halvorn
