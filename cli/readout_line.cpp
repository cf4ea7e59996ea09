#include "cli/readout_line.h"

#include <cstdio>

#include "calibration/calibration_record.h"

namespace halvorn::cli {

std::optional<QualityReadout> SessionReadout(const Session& session) {
    if (!session.HasImageOf(ImageKind::Simulated) || !session.HasImageOf(ImageKind::Grayscale))
        return std::nullopt;
    const PixelView simulated = session.ImageView(ImageKind::Simulated);
    const auto& gray = session.GrayPixels();
    const std::size_t stride = static_cast<std::size_t>(simulated.stride);
    const MaterialRecord& material = session.WorkingSettings().material;
    return ReadoutFor(
        session.ProcessingSettings(), material.type, material.name, gray,
        std::span(simulated.data, stride * static_cast<std::size_t>(simulated.height)), stride,
        simulated.width, simulated.height);
}

std::optional<std::string> ReadoutLine(const Session& session, const std::string& subject) {
    const std::optional<QualityReadout> r = SessionReadout(session);
    if (!r)
        return std::nullopt;
    char text[320];
    std::snprintf(text, sizeof text,
                  "%s: seen from 30 cm: tone error mean %.1f, largest %.1f \u0394L*; structural "
                  "similarity %.3f; %d of %d tones told apart (%s)",
                  subject.c_str(), r->tone.meanDeltaL, r->tone.largestDeltaL, r->tone.similarity,
                  r->distinguishableTones, r->wedgeSteps,
                  r->tonesFromCalibration ? "photographed card" : "simulated card");
    return std::string(text);
}

}  // namespace halvorn::cli
