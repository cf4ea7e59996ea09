#include "cli/readout_line.h"

#include <cstdio>

#include "session/core/session_readout.h"

namespace halvorn::cli {

std::string ReadoutText(const QualityReadout& r, const std::string& subject) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "seen from 30 cm: tone error mean %.1f, largest %.1f \u0394L*; structural "
                  "similarity %.3f; %d of %d tones told apart (%s)",
                  r.tone.meanDeltaL, r.tone.largestDeltaL, r.tone.similarity,
                  r.distinguishableTones, r.wedgeSteps,
                  r.tonesFromCalibration ? "photographed card" : "simulated card");
    return subject + ": " + text;
}

std::optional<std::string> ReadoutLine(const Session& session, const std::string& subject) {
    const std::optional<QualityReadout> r = SessionReadout(session);
    if (!r)
        return std::nullopt;
    return ReadoutText(*r, subject);
}

void WriteReadoutJson(JsonWriter& json, const QualityReadout& r) {
    json.BeginObject();
    json.Key("toneErrorMean");
    json.Float(static_cast<float>(r.tone.meanDeltaL));
    json.Key("toneErrorLargest");
    json.Float(static_cast<float>(r.tone.largestDeltaL));
    json.Key("similarity");
    json.Float(static_cast<float>(r.tone.similarity));
    json.Key("blurSigmaPixels");
    json.Float(static_cast<float>(r.tone.sigmaPixels));
    json.Key("tonesToldApart");
    json.Int(r.distinguishableTones);
    json.Key("wedgeSteps");
    json.Int(r.wedgeSteps);
    json.Key("tonesFrom");
    json.String(r.tonesFromCalibration ? "calibration" : "simulation");
    json.Key("blackLightness");
    json.Float(static_cast<float>(r.blackLightness));
    json.Key("whiteLightness");
    json.Float(static_cast<float>(r.whiteLightness));
    json.EndObject();
}

}  // namespace halvorn::cli
