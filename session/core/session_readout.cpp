#include "session/core/session_readout.h"

#include <span>

#include "calibration/calibration_record.h"
#include "session/core/report_format.h"
#include "session/core/session.h"
#include "session/core/session_text.h"

namespace halvorn {

namespace {

constexpr int kHeading = 41624;
constexpr int kMeanError = 41625;
constexpr int kLargestError = 41626;
constexpr int kSimilarity = 41627;
constexpr int kTones = 41628;
constexpr int kDeltaL = 41629;
constexpr int kTonesPhotographed = 41630;
constexpr int kTonesSimulated = 41631;
constexpr int kPending = 41632;

/// The readout of a grayscale and the simulated image made from it.
std::optional<QualityReadout> ReadoutOf(const PipelineSettings& settings, const std::string& type,
                                        const std::string& name, const ShownImage& gray,
                                        const ShownImage& simulated) {
    const PixelView view = simulated.full.View();
    const auto stride = static_cast<std::size_t>(view.stride);
    const PixelView grayView = gray.full.View();
    const std::size_t grayBytes =
        static_cast<std::size_t>(grayView.width) * static_cast<std::size_t>(grayView.height);
    if (!view.Valid() || !grayView.Valid() || grayView.stride != grayView.width)
        return std::nullopt;
    return ReadoutFor(settings, type, name, std::span(grayView.data, grayBytes),
                      std::span(view.data, stride * static_cast<std::size_t>(view.height)), stride,
                      view.width, view.height);
}

}  // namespace

std::optional<QualityReadout> SessionReadout(const Session& session) {
    const std::optional<ReadoutInput> input = ReadoutInputOf(session);
    if (!input)
        return std::nullopt;
    return ComputeReadout(*input);
}

std::optional<ReadoutInput> ReadoutInputOf(const Session& session) {
    SharedShownImage gray = session.Shown(ImageKind::Grayscale);
    SharedShownImage simulated = session.Shown(ImageKind::Simulated);
    if (!gray || !simulated)
        return std::nullopt;
    ReadoutInput input;
    input.serial = session.PreviewSerial();
    input.settings = session.ProcessingSettings();
    input.materialType = session.WorkingSettings().material.type;
    input.materialName = session.WorkingSettings().material.name;
    input.gray = std::move(gray);
    input.simulated = std::move(simulated);
    return input;
}

std::optional<QualityReadout> ComputeReadout(const ReadoutInput& input) {
    return ReadoutOf(input.settings, input.materialType, input.materialName, *input.gray,
                     *input.simulated);
}

std::vector<ReadoutLine> ReadoutLines(const QualityReadout& r) {
    const std::string deltaL = SessionText(kDeltaL);
    const std::string tones =
        SessionText(r.tonesFromCalibration ? kTonesPhotographed : kTonesSimulated);
    return {
        {SessionText(kMeanError), FormatReportText(deltaL, {r.tone.meanDeltaL})},
        {SessionText(kLargestError), FormatReportText(deltaL, {r.tone.largestDeltaL})},
        {SessionText(kSimilarity), FormatReportText("%.3f", {r.tone.similarity})},
        {SessionText(kTones),
         FormatReportText(tones, {static_cast<long long>(r.distinguishableTones),
                                  static_cast<long long>(r.wedgeSteps)})},
    };
}

std::string ReadoutHeading() {
    return SessionText(kHeading);
}

std::string ReadoutPendingText() {
    return SessionText(kPending);
}

}  // namespace halvorn
