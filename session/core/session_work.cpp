#include "session/core/session_work.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <new>

#include "engine/bitmap_record.h"
#include "engine/grayscale.h"
#include "engine/parallel.h"
#include "engine/surface_picture.h"
#include "engine/tone.h"

namespace halvorn {

namespace {

/// What the alpha of an original holds: how many pixels count as transparent, and whether
/// every alpha is 255.
struct AlphaCount {
    std::uint64_t transparent = 0;
    bool opaque = true;
};

AlphaCount CountAlpha(const std::vector<std::uint8_t>& original, int width, int height) {
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * 4;
    std::atomic<std::uint64_t> transparent{0};
    std::atomic<bool> opaque{true};
    ForEachBand(height, 64, [&](RowRange band) {
        std::uint64_t below = 0;
        bool all = true;
        for (int y = band.first; y < band.last; ++y) {
            const std::uint8_t* row = original.data() + y * stride;
            for (int x = 0; x < width; ++x) {
                const std::uint8_t alpha = row[4 * x + 3];
                below += alpha < kOpaqueAlpha ? 1 : 0;
                all = all && alpha == 255;
            }
        }
        transparent += below;
        if (!all)
            opaque = false;
    });
    return {transparent.load(), opaque.load()};
}

/// The original as shown: the original's own bytes when every alpha is 255, else a copy with
/// transparent pixels white (black for polarity 1) and every alpha 255.
ImagePlane FlattenedPlane(const SharedBytes& original, int width, int height, int polarity,
                          bool opaque) {
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * 4;
    ImagePlane plane{original, width, height, stride, PixelLayout::Bgra32};
    if (opaque)
        return plane;
    std::vector<std::uint8_t> flat = *original;
    const std::uint8_t background = polarity == 1 ? 0 : 255;
    ForEachBand(height, 64, [&](RowRange band) {
        for (int y = band.first; y < band.last; ++y) {
            std::uint8_t* row = flat.data() + y * stride;
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = row + 4 * x;
                if (p[3] < kOpaqueAlpha)
                    p[0] = p[1] = p[2] = background;
                p[3] = 255;
            }
        }
    });
    plane.bytes = ShareBytes(std::move(flat));
    return plane;
}

/// The progress of a run inside another: `first` + `share` × percent ÷ 100, never going back.
ProgressCallback Within(const ProgressCallback& outer, int first, double share) {
    if (!outer)
        return {};
    return [outer, first, share, last = -1](int percent) mutable {
        const int shown = first + static_cast<int>(percent * share);
        if (shown > last) {
            last = shown;
            outer(shown);
        }
    };
}

/// One file-backed run at a time: its temporary files are the program's, not the session's.
std::mutex& FileRunLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

BaseImages MakeBaseImages(SharedBytes original, int width, int height, int polarity,
                          const BaseDemand& demand) {
    BaseImages base;
    base.width = width;
    base.height = height;
    base.polarity = polarity;
    base.id = NewBaseId();
    if (!original || original->empty())
        return base;
    base.original = std::move(original);
    const AlphaCount alpha = CountAlpha(*base.original, width, height);
    base.transparent = alpha.transparent;
    if (demand.flattened) {
        base.flattened = MakeShownImage(
            FlattenedPlane(base.original, width, height, polarity, alpha.opaque), demand.levels);
    }
    std::vector<std::uint8_t> gray(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height));
    MakeGrayscale(*base.original, width, height, polarity, gray, base.histogram);
    base.baseGray = ShareBytes(std::move(gray));
    return base;
}

namespace {

/// The adjusted grey of `base` for `params`: the base grey itself when the adjustment is off,
/// else the tone table applied, written over `spare` when it is there.
ImagePlane AdjustedGray(const BaseImages& base, const ProcessParameters& params,
                        std::vector<std::uint8_t>& spare) {
    ImagePlane plane{base.baseGray, base.width, base.height, base.width, PixelLayout::Gray8};
    if (params.grayscaleEnabled == 0)
        return plane;
    std::vector<std::uint8_t> adjusted = std::move(spare);
    spare = {};
    ApplyTone(*base.baseGray, params, adjusted);
    plane.bytes = ShareBytes(std::move(adjusted));
    return plane;
}

/// The pipeline's outputs as shown images; the output's vectors are taken, the levels written
/// over the spare ones.
void TakePipelineOutput(MemoryPipelineOutput& output, int width, int height,
                        const PreviewLevels& levels, PreviewImages& previews,
                        SpareBuffers* spare = nullptr) {
    if (!output.engraved.empty()) {
        ImagePlane plane{ShareBytes(std::move(output.engraved)), width, height,
                         static_cast<std::ptrdiff_t>((width + 3) & ~3), PixelLayout::Gray8};
        previews.engraved = MakeShownImage(std::move(plane), levels.engraved,
                                           spare ? &spare->engravedLevels : nullptr);
    }
    if (!output.simulated.empty()) {
        const auto stride =
            static_cast<std::ptrdiff_t>(BmpStride(static_cast<std::uint32_t>(width), 24));
        ImagePlane plane{ShareBytes(std::move(output.simulated)), width, height, stride,
                         PixelLayout::Bgr24};
        previews.simulated = MakeShownImage(std::move(plane), levels.simulated,
                                            spare ? &spare->simulatedLevels : nullptr);
    }
    output = MemoryPipelineOutput{};
}

}  // namespace

namespace {

PreviewOutcome MakePreviewsOrThrow(PreviewRequest request, const WorkContext& context,
                                   const GrayReady& grayReady) {
    PreviewOutcome out;
    out.spare = std::move(request.spare);
    BaseImages base = request.base;
    if (!base.HasBaseGray())
        return out;
    if (request.polarity != base.polarity) {
        base = MakeBaseImages(base.original, base.width, base.height, request.polarity,
                              request.demand);
        out.base = base;
    }
    context.Report(10);
    const ProcessParameters& params = request.settings.params;
    const ToneKey tone = ToneKeyOf(base.id, params);
    if (request.current.gray && request.current.tone == tone) {
        out.previews.gray = request.current.gray;
    } else {
        out.previews.gray = MakeShownImage(AdjustedGray(base, params, out.spare.gray),
                                           request.levels.gray, &out.spare.grayLevels);
    }
    out.previews.tone = tone;
    context.Report(20);
    context.Report(50);
    if (grayReady)
        grayReady(out);
    if (!request.pipeline)
        return out;
    if (context.Stopped()) {
        out.stopped = true;
        return out;
    }

    PipelineSettings settings = request.settings;
    const PreviewKey key = PreviewKeyOf(base.id, settings);
    const AdjustedPictureFile adjusted = PrepareAdjustedMaterialPicture(settings);
    ApplyGeneratedSurfaceAdjustment(settings);
    MemoryPipelineOutput output = std::move(out.spare.pipeline);
    out.spare.pipeline = MemoryPipelineOutput{};
    RunMemoryPipeline(settings, ResolutionSource{base.width, base.height, params.imageDpiX},
                      *out.previews.gray->full.bytes, output, Within(context.progress, 50, 0.5),
                      context.stop);
    if (context.Stopped()) {
        out.spare.pipeline = std::move(output);
        out.stopped = true;
        return out;
    }
    TakePipelineOutput(output, base.width, base.height, request.levels, out.previews, &out.spare);
    out.previews.key = key;
    return out;
}

}  // namespace

PreviewOutcome MakePreviews(PreviewRequest request, const WorkContext& context,
                            const GrayReady& grayReady) {
    try {
        return MakePreviewsOrThrow(std::move(request), context, grayReady);
    } catch (const std::bad_alloc&) {
        // What was made so far goes with the exception; the buffers it held are free again.
        PreviewOutcome out;
        out.outOfMemory = true;
        return out;
    }
}

namespace {

/// The simulated image of the engraved file just written, for a run without previews.
void SimulateWrittenFile(const PipelineSettings& runSettings, const std::string& file,
                         const PreviewLevels& levels, PreviewImages& previews) {
    PipelineSettings settings = runSettings;
    BitmapRecord engraved;
    engraved.path = file;
    if (!settings.params.simulationEnabled || !engraved.LoadFile())
        return;
    const AdjustedPictureFile adjusted = PrepareAdjustedMaterialPicture(settings);
    ApplyGeneratedSurfaceAdjustment(settings);
    MemoryPipelineOutput output;
    if (SimulateEngravedFile(settings, engraved, output.simulated))
        TakePipelineOutput(output, engraved.Width(), engraved.Height(), levels, previews);
}

}  // namespace

namespace {

FinalOutcome RunFinalProcessOrThrow(FinalRequest request, const WorkContext& context) {
    FinalOutcome out;
    PreviewRequest& previews = request.previews;
    if (!previews.base.HasBaseGray() || !previews.current.gray) {
        out.previews.spare = std::move(previews.spare);
        return out;
    }
    out.ran = true;
    // The adjusted grey of the settings the run began with: the one shown when it still is.
    const std::uint64_t shownBase = previews.base.id;
    if (previews.polarity != previews.base.polarity) {
        previews.base = MakeBaseImages(previews.base.original, previews.base.width,
                                       previews.base.height, previews.polarity, previews.demand);
    }
    const BaseImages base = previews.base;
    const ProcessParameters params = previews.settings.params;
    const ToneKey tone = ToneKeyOf(base.id, params);
    if (previews.current.tone != tone) {
        previews.current.gray =
            MakeShownImage(AdjustedGray(base, params, previews.spare.gray), previews.levels.gray);
        previews.current.tone = tone;
    }
    const SharedShownImage gray = previews.current.gray;
    {
        // The file-backed run makes no simulation, so it needs no prepared surface; the
        // in-memory run below prepares its own.
        const std::lock_guard lock(FileRunLock());
        out.run = RunFilePipeline(previews.settings,
                                  ResolutionSource{base.width, base.height, params.imageDpiX},
                                  *gray->full.bytes, Within(context.progress, 0, 0.5));
    }
    const std::string engravedFile =
        previews.settings.TempFolderPath() + previews.settings.tempName;
    if (out.run.Succeeded() && !context.Stopped()) {
        if (previews.pipeline) {
            WorkContext inner = context;
            inner.progress = Within(context.progress, 50, 0.5);
            out.previews = MakePreviews(std::move(previews), inner);
        } else {
            out.previews.spare = std::move(previews.spare);
            out.previews.previews.gray = gray;
            out.previews.previews.tone = tone;
            if (request.simulateFile && out.run.outcome == FilePipelineOutcome::Engraved) {
                SimulateWrittenFile(previews.settings, engravedFile, previews.levels,
                                    out.previews.previews);
            }
            out.previews.previews.key = PreviewKeyOf(base.id, previews.settings);
        }
        if (base.id != shownBase)
            out.previews.base = base;
    } else {
        out.previews.spare = std::move(previews.spare);
    }
    if (out.run.Succeeded() && (context.Stopped() || out.previews.stopped)) {
        // A stopped run leaves no engraved file that could pass for its result.
        std::error_code error;
        std::filesystem::remove(engravedFile, error);
        out.stopped = true;
    }
    out.outOfMemory = out.previews.outOfMemory;
    return out;
}

}  // namespace

FinalOutcome RunFinalProcess(FinalRequest request, const WorkContext& context) {
    const PipelineSettings& settings = request.previews.settings;
    const std::string engravedFile = settings.TempFolderPath() + settings.tempName;
    FinalOutcome out;
    try {
        out = RunFinalProcessOrThrow(std::move(request), context);
    } catch (const std::bad_alloc&) {
        out = FinalOutcome{};
        out.ran = true;
        out.outOfMemory = true;
    }
    if (out.outOfMemory) {
        // Nothing half made stays: an engraved file begun or written goes with the previews.
        std::error_code error;
        std::filesystem::remove(engravedFile, error);
    }
    return out;
}

}  // namespace halvorn
