#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/pipeline_settings.h"

namespace halvorn {

/// Rows of the engraved output: (width + 3) & ~3 bytes, top row first, 0/255 when a threshold
/// ran, the mixed gray when only the screen ran; empty when neither ran.
/// Rows of the simulated output: BmpStride(width, 24) bytes of blue, green, red, top row first;
/// empty when the simulation did not run.
struct MemoryPipelineOutput {
    std::vector<std::uint8_t> engraved;
    std::vector<std::uint8_t> simulated;
    int width = 0;
    int height = 0;
};

/// Runs the enabled stages on `gray` (width × height bytes, top row first, unpadded) in memory.
/// Reports cumulative percentages through `progress` (may be empty). Keeps no state.
void RunMemoryPipeline(const PipelineSettings& settings, const ResolutionSource& source,
                       std::span<const std::uint8_t> gray, MemoryPipelineOutput& output,
                       const ProgressCallback& progress);

}  // namespace halvorn
