#include "session/core/session_readout.h"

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

/// The simulated image's bytes as one span, with its stride.
struct SimulatedBytes {
    std::span<const std::uint8_t> bytes;
    std::size_t stride = 0;
    int width = 0;
    int height = 0;
};

std::optional<SimulatedBytes> Simulated(const Session& session) {
    if (!session.HasImageOf(ImageKind::Simulated) || !session.HasImageOf(ImageKind::Grayscale))
        return std::nullopt;
    const PixelView view = session.ImageView(ImageKind::Simulated);
    const auto stride = static_cast<std::size_t>(view.stride);
    return SimulatedBytes{std::span(view.data, stride * static_cast<std::size_t>(view.height)),
                          stride, view.width, view.height};
}

}  // namespace

std::optional<QualityReadout> SessionReadout(const Session& session) {
    const std::optional<SimulatedBytes> simulated = Simulated(session);
    if (!simulated)
        return std::nullopt;
    const MaterialRecord& material = session.WorkingSettings().material;
    return ReadoutFor(session.ProcessingSettings(), material.type, material.name,
                      session.GrayPixels(), simulated->bytes, simulated->stride, simulated->width,
                      simulated->height);
}

std::optional<ReadoutInput> ReadoutInputOf(const Session& session) {
    const std::optional<SimulatedBytes> simulated = Simulated(session);
    if (!simulated)
        return std::nullopt;
    ReadoutInput input;
    input.serial = session.PreviewSerial();
    input.settings = session.ProcessingSettings();
    input.materialType = session.WorkingSettings().material.type;
    input.materialName = session.WorkingSettings().material.name;
    input.gray = session.GrayPixels();
    input.simulated.assign(simulated->bytes.begin(), simulated->bytes.end());
    input.stride = simulated->stride;
    input.width = simulated->width;
    input.height = simulated->height;
    return input;
}

std::optional<QualityReadout> ComputeReadout(const ReadoutInput& input) {
    return ReadoutFor(input.settings, input.materialType, input.materialName, input.gray,
                      input.simulated, input.stride, input.width, input.height);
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
