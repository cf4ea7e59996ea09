#include "engine/memory_pipeline.h"

#include <cstring>
#include <optional>

#include "engine/bitmap_record.h"
#include "engine/edges.h"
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
    for (int i = 0; i < record.Height(); ++i) {
        std::memcpy(out.data() + static_cast<std::size_t>(i) * record.stride,
                    record.Row(record.Height() - 1 - i), record.stride);
    }
}

}  // namespace

void RunMemoryPipeline(const PipelineSettings& settings, const ResolutionSource& source,
                       std::span<const std::uint8_t> gray, MemoryPipelineOutput& output,
                       const ProgressCallback& progress) {
    output = MemoryPipelineOutput{};
    ProcessParameters params = settings.params;
    const ProgressPlan plan = PlanProgress(params, true);
    float done = 0.0f;

    std::optional<BitmapRecord> image = MakeGrayRecord(source, gray);
    if (!image)
        return;
    output.width = image->Width();
    output.height = image->Height();

    const StageArguments args = DeriveStageArguments(params);
    if (!args.edgesRun) {
        params.edgesEnabled = 0;
    }
    if (params.edgesEnabled) {
        BitmapRecord edged;
        if (EnhanceEdges(*image, edged, args.edgeBox, args.edgeFactor))
            *image = std::move(edged);
        done += plan.step;
        Report(progress, done);
    }

    BitmapRecord engraved;
    bool haveEngraved = false;
    if (params.screenEnabled) {
        BitmapRecord screened;
        if (Screen(*image, screened, args.posFactor, args.negFactor, args.noiseGain,
                   settings.NoisePatternPath())) {
            if (params.thresholdEnabled) {
                haveEngraved =
                    MixThreshold(*image, screened, args.mixWeight, params.thresholdLevel, engraved);
            } else if (Mix(*image, screened, args.mixWeight)) {
                engraved = std::move(screened);
                haveEngraved = true;
            }
        }
    } else if (params.thresholdEnabled) {
        haveEngraved = Threshold(*image, params.thresholdLevel, engraved);
    }
    if (params.screenEnabled || params.thresholdEnabled) {
        image.reset();
        done += plan.step;
        Report(progress, done);
    }

    if (haveEngraved) {
        BitmapRecord expanded;
        if (BitmapRecord::CopyLayout(expanded, engraved)) {
            expanded.pixels = engraved.pixels;
            if (expanded.BitsPerPixel() == 8 || expanded.ExpandToGray8()) {
                CopyRowsTopDown(expanded, output.engraved);
            }
        }
    }

    if (haveEngraved && params.simulationEnabled) {
        const SurfaceSources sources{settings.MaterialImagePath(), settings.NoisePatternPath(),
                                     settings.materialImageType, settings.surfaceSeed};
        BitmapRecord simulated;
        if (Simulate(engraved, params, sources, simulated))
            CopyRowsTopDown(simulated, output.simulated);
        done += plan.step;
        Report(progress, done);
    }

    Report(progress, done + plan.step);
}

}  // namespace halvorn
