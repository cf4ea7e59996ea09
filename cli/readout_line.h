#pragma once

#include <optional>
#include <string>

#include "cli/json_writer.h"
#include "engine/quality_readout.h"
#include "session/core/session.h"
#include "session/core/session_readout.h"

namespace halvorn::cli {

/// "SUBJECT: seen from 30 cm: tone error mean 2.3, largest 9.1 ΔL*; structural similarity
/// 0.934; 12 of 16 tones told apart (simulated card)".
std::optional<std::string> ReadoutLine(const Session& session, const std::string& subject);
/// The line of ReadoutLine for a readout made already.
std::string ReadoutText(const QualityReadout& readout, const std::string& subject);

/// The readout as one JSON object: toneErrorMean, toneErrorLargest (ΔL*), similarity,
/// blurSigmaPixels, tonesToldApart, wedgeSteps, tonesFrom ("calibration" or "simulation"),
/// blackLightness and whiteLightness (L* of the material's range).
void WriteReadoutJson(JsonWriter& json, const QualityReadout& readout);

}  // namespace halvorn::cli
