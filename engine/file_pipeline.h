#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/pipeline_settings.h"

namespace halvorn {

enum class FilePipelineOutcome {
    Engraved,  ///< the engraved file holds this run's result
    NoResult,  ///< neither screen nor threshold is enabled; no engraved file is left
    NoInput,   ///< no gray pixels or no size: nothing was done
    Failed,    ///< a temporary file could not be written or read; no engraved file is left
};

struct [[nodiscard]] FilePipelineResult {
    FilePipelineOutcome outcome = FilePipelineOutcome::NoInput;
    std::string failedPath;  ///< the file whose creation, opening, reading or writing failed
    int bitsPerPixel = 0;    ///< of the engraved file: 1 after a threshold, 8 for the mix

    bool Succeeded() const { return outcome != FilePipelineOutcome::Failed; }
};

/// Writes the engraved image of `gray` (width × height bytes, top row first, unpadded) as a BMP
/// to the session's engraved file, TempFolderPath() + tempName, streaming rows between the
/// temporary files grayTemp, temp1, temp2 and temp3 of the same folder. Runs the stages of the
/// in-memory pipeline with the same arguments and kernels, so the engraved file's pixels equal
/// the in-memory engraved image; with polarity 1 the file holds the negative (1 bpp: every
/// pixel bit flipped; 8 bpp mix: 255 − v). Only the gray file's rows are ever all in memory.
///
/// Reports cumulative percentages through `progress` (may be empty): one step per edge and
/// per screen/threshold stage, then the integer part of (done + step).
/// On failure the engraved file is deleted, so nothing can take an incomplete image for a
/// result, and the run stops at once. A run with nothing to engrave deletes an engraved file
/// left by an earlier run. An empty tempName is a failure.
FilePipelineResult RunFilePipeline(const PipelineSettings& settings, const ResolutionSource& source,
                                   std::span<const std::uint8_t> gray,
                                   const ProgressCallback& progress);

}  // namespace halvorn
