#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/pipeline_settings.h"
#include "engine/quality_readout.h"
#include "session/core/shared_image.h"

namespace halvorn {

class Session;

/// The quality readout of a processed session (ReadoutFor with its material: the measured wedge
/// of the material's calibration, else a simulated card); nothing when the session has no
/// grayscale or no simulated image. Runs on the calling thread (about a second for 24
/// megapixels).
std::optional<QualityReadout> SessionReadout(const Session& session);

/// What the readout of a session's images needs, taken out of the session so that it can be
/// computed on another thread while the session goes on: the settings copied, the grayscale
/// and the simulated image shared (they never change once made).
struct ReadoutInput {
    std::uint64_t serial = 0;  ///< the session's PreviewSerial when it was taken
    PipelineSettings settings;
    std::string materialType;
    std::string materialName;
    SharedShownImage gray;       ///< 8-bit, width × height
    SharedShownImage simulated;  ///< 24-bit, the same size
};

/// The images of `session` as they are now; nothing when it has no grayscale or no simulated
/// image.
std::optional<ReadoutInput> ReadoutInputOf(const Session& session);

/// The readout of `input`; any thread.
std::optional<QualityReadout> ComputeReadout(const ReadoutInput& input);

/// The readout as the information panel and the report page show it: a label and a value per
/// line (tone error mean and largest in ΔL*, structural similarity, tones told apart out of the
/// wedge's steps and from which card), texts 41625 to 41631.
struct ReadoutLine {
    std::string label;
    std::string value;
};
std::vector<ReadoutLine> ReadoutLines(const QualityReadout& readout);

/// Text 41624 "How good will it look", the heading of the lines.
std::string ReadoutHeading();
/// Text 41632 "working out...": the value of every line while the readout is being made.
std::string ReadoutPendingText();

}  // namespace halvorn
