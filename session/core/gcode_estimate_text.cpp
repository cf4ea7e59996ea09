#include "session/core/gcode_estimate_text.h"

#include "gcode/gcode_job.h"
#include "session/core/report_format.h"

namespace halvorn {

namespace {

// The sizes of the engraving advice: "%.1f x %.1f mm", "%.2f x %.2f cm", "%.2f x %.2f in".
constexpr int kSizeMm = 41412;
constexpr int kSizeCm = 41413;
constexpr int kSizeInches = 41414;
constexpr int kHead = 41544;  ///< "head", before the head's extent
constexpr int kNothingBurned = 41545;

std::string SizeText(const GcodeExtent& extent, SizeUnit unit,
                     const std::function<std::string(int)>& text) {
    double perMm = 1.0 / 25.4;
    int format = kSizeInches;
    if (unit == SizeUnit::Millimetres) {
        perMm = 1.0;
        format = kSizeMm;
    } else if (unit == SizeUnit::Centimetres) {
        perMm = 0.1;
        format = kSizeCm;
    }
    return FormatReportText(text(format), {extent.Width() * perMm, extent.Height() * perMm});
}

}  // namespace

JobEstimateTexts MakeJobEstimateTexts(const GcodeResult& result, SizeUnit unit,
                                      const std::function<std::string(int)>& text) {
    JobEstimateTexts texts;
    if (!result) {
        texts.time = text(result.MessageText());
        return texts;
    }
    const GcodeEstimate& e = result.estimate;
    texts.time = JobTimeText(e.seconds);
    if (e.burn.empty) {
        texts.extent = text(kNothingBurned);
        return texts;
    }
    texts.extent = SizeText(e.burn, unit, text) + " (" + text(kHead) + " " +
                   SizeText(e.head, unit, text) + ")";
    return texts;
}

}  // namespace halvorn
