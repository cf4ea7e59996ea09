#include "engine/memory_pipeline.h"

#include <array>
#include <cstring>
#include <optional>

#include "engine/bitmap_record.h"
#include "engine/edges.h"
#include "engine/parallel.h"
#include "engine/pipeline_input.h"
#include "engine/screen.h"
#include "engine/simulation.h"
#include "engine/stage_arguments.h"
#include "engine/threshold.h"

namespace halvorn {

namespace {

void Report(const ProgressCallback& progress, float done) {
    if (progress)
        progress(static_cast<int>(done));
}

/// Copies the stored rows of `record` top row first into `out` (each of the record's stride).
void CopyRowsTopDown(const BitmapRecord& record, std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(record.stride) * static_cast<std::size_t>(record.Height()));
    ForEachBand(record.Height(), 1, [&](RowRange band) {
        for (int i = band.first; i < band.last; ++i) {
            std::memcpy(out.data() + static_cast<std::size_t>(i) * record.stride,
                        record.Row(record.Height() - 1 - i), record.stride);
        }
    });
}

/// The engraved rows top row first as 8 bits per pixel: a 1-bit record expanded to 0 and 255
/// (rows of the 8-bit stride, padding zero), an 8-bit one copied with its stride.
void EngravedRowsTopDown(const BitmapRecord& engraved, std::vector<std::uint8_t>& out) {
    if (engraved.BitsPerPixel() == 8) {
        CopyRowsTopDown(engraved, out);
        return;
    }
    const int width = engraved.Width();
    const int height = engraved.Height();
    const std::size_t stride = BmpStride(static_cast<std::uint32_t>(width), 8);
    // Every pixel is written below: a buffer of the right size is not cleared first, only its
    // row padding is set to zero.
    if (out.size() != stride * static_cast<std::size_t>(height))
        out.assign(stride * static_cast<std::size_t>(height), 0);
    // The eight pixels of each byte of bits at once.
    static const std::array<std::array<std::uint8_t, 8>, 256> kExpanded = [] {
        std::array<std::array<std::uint8_t, 8>, 256> table{};
        for (int byte = 0; byte < 256; ++byte)
            for (int bit = 0; bit < 8; ++bit)
                table[static_cast<std::size_t>(byte)][static_cast<std::size_t>(bit)] =
                    ((byte >> (7 - bit)) & 1) ? 255 : 0;
        return table;
    }();
    const int wholeBytes = width / 8;
    ForEachBand(height, 1, [&](RowRange band) {
        for (int i = band.first; i < band.last; ++i) {
            const std::uint8_t* bits = engraved.Row(height - 1 - i);
            std::uint8_t* row = out.data() + static_cast<std::size_t>(i) * stride;
            for (int b = 0; b < wholeBytes; ++b)
                std::memcpy(row + 8 * b, kExpanded[bits[b]].data(), 8);
            for (int x = 8 * wholeBytes; x < width; ++x)
                row[x] = ((bits[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
            std::fill(row + width, row + stride, std::uint8_t{0});
        }
    });
}

void SimulateInto(const PipelineSettings& settings, const ProcessParameters& params,
                  const BitmapRecord& engraved, std::vector<std::uint8_t>& out) {
    const SurfaceSources sources{settings.MaterialImagePath(), settings.NoisePatternPath(),
                                 settings.materialImageType, settings.surfaceSeed};
    if (!SimulateTopDown(engraved, params, sources, out))
        out.clear();
}

}  // namespace

bool SimulateEngravedFile(const PipelineSettings& settings, const BitmapRecord& engravedFile,
                          std::vector<std::uint8_t>& simulated) {
    simulated.clear();
    if (!settings.params.simulationEnabled)
        return false;
    ProcessParameters params = settings.params;
    // The negative with the complementary dots: every other use of the polarity is the same.
    if (params.polarity == 1)
        params.polarity = 0;
    SimulateInto(settings, params, engravedFile, simulated);
    return !simulated.empty();
}

void RunMemoryPipeline(const PipelineSettings& settings, const ResolutionSource& source,
                       std::span<const std::uint8_t> gray, MemoryPipelineOutput& output,
                       const ProgressCallback& progress, const std::stop_token& stop) {
    // The buffers of an earlier run are filled again: a window that regenerates its previews
    // after every gesture then maps and clears no fresh pages. They keep their sizes, for the
    // stages write over all of them; what a run does not make is emptied at its end.
    output.width = 0;
    output.height = 0;
    ProcessParameters params = settings.params;
    const ProgressPlan plan = PlanProgress(params, true);
    float done = 0.0f;

    std::optional<BitmapRecord> image = MakeGrayRecord(source, gray);
    if (!image) {
        output = MemoryPipelineOutput{};
        return;
    }
    output.width = image->Width();
    output.height = image->Height();

    if (stop.stop_requested())
        return;
    const StageArguments args = DeriveStageArguments(params);
    if (!args.edgesRun) {
        params.edgesEnabled = 0;
    }
    if (params.edgesEnabled) {
        BitmapRecord edged;
        if (EnhanceEdges(*image, edged, args.edges))
            *image = std::move(edged);
        done += plan.step;
        Report(progress, done);
    }

    if (stop.stop_requested())
        return;
    BitmapRecord engraved;
    bool haveEngraved = false;
    if (params.screenEnabled) {
        BitmapRecord screened;
        if (Screen(*image, screened, args.screen, settings.NoisePatternPath())) {
            if (params.thresholdEnabled) {
                haveEngraved = MixThreshold(*image, screened, args.threshold, engraved);
            } else if (Mix(*image, screened, args.threshold)) {
                engraved = std::move(screened);
                haveEngraved = true;
            }
        }
    } else if (params.thresholdEnabled) {
        haveEngraved = Threshold(*image, args.threshold, engraved);
    }
    if (params.screenEnabled || params.thresholdEnabled) {
        image.reset();
        done += plan.step;
        Report(progress, done);
    }

    if (haveEngraved && (engraved.BitsPerPixel() == 1 || engraved.BitsPerPixel() == 8))
        EngravedRowsTopDown(engraved, output.engraved);
    else
        output.engraved.clear();

    if (stop.stop_requested())
        return;
    if (haveEngraved && params.simulationEnabled) {
        SimulateInto(settings, params, engraved, output.simulated);
        done += plan.step;
        Report(progress, done);
    } else {
        output.simulated.clear();
    }

    // A preview that no longer exists gives its memory back.
    if (output.engraved.empty())
        output.engraved.shrink_to_fit();
    if (output.simulated.empty())
        output.simulated.shrink_to_fit();
    Report(progress, done + plan.step);
}

}  // namespace halvorn
