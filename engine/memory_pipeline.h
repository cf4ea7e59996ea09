#pragma once

#include <cstdint>
#include <span>
#include <stop_token>
#include <vector>

#include "engine/bitmap_record.h"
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
/// Reports cumulative percentages through `progress` (may be empty). Keeps no state; the
/// buffers `output` already holds are reused. A stop requested through `stop` is looked at
/// before each stage: the run then ends there, and what `output` holds is of no use but for
/// its buffers.
void RunMemoryPipeline(const PipelineSettings& settings, const ResolutionSource& source,
                       std::span<const std::uint8_t> gray, MemoryPipelineOutput& output,
                       const ProgressCallback& progress, const std::stop_token& stop = {});

/// The simulated output of an engraved image the file-backed pipeline wrote (the engraved file
/// as loaded, 1 or 8 bits per pixel): the simulation of RunMemoryPipeline's step, so that a
/// caller that has the engraved file need not screen again. The file holds the negative when
/// `polarity` is 1; firing the complementary dots of the negative fires the same dots, so the
/// result equals the in-memory pipeline's. False (and `simulated` empty) when the simulation is
/// off or the record cannot be simulated.
bool SimulateEngravedFile(const PipelineSettings& settings, const BitmapRecord& engravedFile,
                          std::vector<std::uint8_t>& simulated);

}  // namespace halvorn
