#include "session/core/engraving_advice_text.h"

#include <vector>

#include "session/core/report_format.h"
#include "session/core/session_text.h"

namespace halvorn {

namespace {

namespace t = advice_texts;

/// The text `number` with its "%s" filled from `pieces` in order (a piece's own "%" kept as
/// such), then its numeric conversions from `numbers` (FormatReportText: a conversion that
/// does not match its argument stays as written, so a faulty translation cannot misread).
std::string Fill(int number, const std::vector<ReportArg>& numbers,
                 const std::vector<std::string>& pieces) {
    return FormatReportText(FillTextPieces(SessionText(number), pieces), numbers);
}

}  // namespace

std::string AdviceItemText(const EngravingAdvice& advice, const AdviceItem& item, SizeUnit unit) {
    const AdviceInput& in = advice.Input();
    const AdviceFigures& f = advice.Figures();
    const double imageDpi = in.imageDpi > 0.0 ? in.imageDpi : 96.0;
    const std::string engraved =
        EngravingSizeText(f.engravedWidthInches, f.engravedHeightInches, unit);
    switch (item.kind) {
        case AdviceKind::ImageSize:
            return Fill(
                item.text,
                {imageDpi, static_cast<long long>(in.width), static_cast<long long>(in.height)},
                {EngravingSizeText(f.imageWidthInches, f.imageHeightInches, unit)});
        case AdviceKind::TargetSize: {
            const ResampleAdvice& p = *f.targetPixels;
            return Fill(item.text,
                        {static_cast<long long>(p.width), static_cast<long long>(p.height), p.dpi},
                        {engraved});
        }
        case AdviceKind::LinesPerPixel:
            return Fill(item.text, {f.linesPerPixel, in.machineDpi, imageDpi}, {});
        case AdviceKind::SpotPitch: {
            std::string text = Fill(item.text, {f.spotRatio},
                                    {EngravingLengthText(in.spotSize, unit),
                                     EngravingLengthText(1.0 / in.machineDpi, unit)});
            if (f.suggestedDpi > 0)
                text += Fill(t::kSpotSuggestion,
                             {static_cast<long long>(f.suggestedDpi), f.suggestedRatio}, {});
            return text;
        }
        case AdviceKind::Upsampling:
            return Fill(item.text, {f.effectiveDpi, f.resampleDpi, f.enlargement}, {engraved});
    }
    return {};
}

double LengthInUnit(double inches, SizeUnit unit) {
    switch (unit) {
        case SizeUnit::Millimetres:
            return inches * 25.4;
        case SizeUnit::Centimetres:
            return inches * 2.54;
        case SizeUnit::Inches:
        case SizeUnit::Pixels:
            break;
    }
    return inches;
}

std::string EngravingSizeText(double widthInches, double heightInches, SizeUnit unit) {
    const int number = unit == SizeUnit::Millimetres   ? t::kSizeMillimetres
                       : unit == SizeUnit::Centimetres ? t::kSizeCentimetres
                                                       : t::kSizeInches;
    return Fill(number, {LengthInUnit(widthInches, unit), LengthInUnit(heightInches, unit)}, {});
}

std::string EngravingLengthText(double inches, SizeUnit unit) {
    const int number = unit == SizeUnit::Millimetres   ? t::kLengthMillimetres
                       : unit == SizeUnit::Centimetres ? t::kLengthCentimetres
                                                       : t::kLengthInches;
    return Fill(number, {LengthInUnit(inches, unit)}, {});
}

std::string AdviceActionText(const EngravingAdvice& advice, SizeUnit unit) {
    const auto& action = advice.Action();
    if (!action)
        return {};
    return Fill(
        t::kAction,
        {static_cast<long long>(action->width), static_cast<long long>(action->height),
         action->dpi},
        {EngravingSizeText(action->width / action->dpi, action->height / action->dpi, unit)});
}

}  // namespace halvorn
