#include "session/core/session_draft.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/bitmap_record.h"
#include "engine/memory_pipeline.h"
#include "engine/parallel.h"
#include "engine/stage_arguments.h"
#include "engine/surface_picture.h"
#include "engine/tone.h"

namespace halvorn {

DraftArea DraftAreaFor(const std::vector<ViewedPart>& views, int imageWidth, int imageHeight) {
    DraftArea area;
    double left = imageWidth, top = imageHeight, right = 0.0, bottom = 0.0, zoom = 0.0;
    for (const ViewedPart& v : views) {
        const double l = std::max(0.0, v.left);
        const double t = std::max(0.0, v.top);
        const double r = std::min<double>(imageWidth, v.right);
        const double b = std::min<double>(imageHeight, v.bottom);
        if (r <= l || b <= t || v.zoom <= 0.0)
            continue;
        left = std::min(left, l);
        top = std::min(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
        zoom = std::max(zoom, v.zoom);
    }
    if (zoom <= 0.0)
        return area;
    area.left = static_cast<int>(std::floor(left));
    area.top = static_cast<int>(std::floor(top));
    area.width = static_cast<int>(std::ceil(right)) - area.left;
    area.height = static_cast<int>(std::ceil(bottom)) - area.top;
    const double pixels = static_cast<double>(area.width) * area.height;
    const double scale = std::min({1.0, 2.0 * zoom, std::sqrt(kDraftPixels / pixels)});
    area.draftWidth = std::max(1, static_cast<int>(std::lround(area.width * scale)));
    area.draftHeight = std::max(1, static_cast<int>(std::lround(area.height * scale)));
    return area;
}

ProcessParameters DraftParameters(const ProcessParameters& params, const DraftArea& area) {
    ProcessParameters draft = params;
    if (area.Empty() || area.draftWidth == area.width)
        return draft;
    // The extent whose box comes nearest to the full-size box at the draft's scale.
    const double scale = static_cast<double>(area.draftWidth) / area.width;
    const double wanted = EdgeArgumentsOf(params).box * scale;
    ProcessParameters trial = params;
    int best = 0;
    double bestError = -1.0;
    for (int extent = 0; extent <= 100; ++extent) {
        trial.edgeExtent = extent;
        const double error = std::abs(EdgeArgumentsOf(trial).box - wanted);
        if (bestError < 0.0 || error < bestError) {
            best = extent;
            bestError = error;
        }
    }
    draft.edgeExtent = best;
    return draft;
}

namespace {

/// The area of `gray` (rows of `stride`) averaged down to the draft's size: each draft pixel is
/// the mean of the image pixels in its share of the area, rounded to nearest.
std::vector<std::uint8_t> ReduceGray(const std::uint8_t* gray, std::ptrdiff_t stride,
                                     const DraftArea& area) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(area.draftWidth) *
                                  static_cast<std::size_t>(area.draftHeight));
    std::vector<int> columns(static_cast<std::size_t>(area.draftWidth) + 1);
    for (int x = 0; x <= area.draftWidth; ++x) {
        columns[static_cast<std::size_t>(x)] =
            static_cast<int>(static_cast<long long>(x) * area.width / area.draftWidth);
    }
    ForEachBand(area.draftHeight, 4, [&](RowRange band) {
        std::vector<std::uint32_t> sums(static_cast<std::size_t>(area.draftWidth));
        for (int y = band.first; y < band.last; ++y) {
            const int y0 =
                static_cast<int>(static_cast<long long>(y) * area.height / area.draftHeight);
            const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) *
                                                             area.height / area.draftHeight));
            std::fill(sums.begin(), sums.end(), 0u);
            for (int r = y0; r < y1; ++r) {
                const std::uint8_t* row = gray + (area.top + r) * stride + area.left;
                for (int x = 0; x < area.draftWidth; ++x) {
                    const int x0 = columns[static_cast<std::size_t>(x)];
                    const int x1 = std::max(x0 + 1, columns[static_cast<std::size_t>(x) + 1]);
                    std::uint32_t sum = 0;
                    for (int c = x0; c < x1; ++c)
                        sum += row[c];
                    sums[static_cast<std::size_t>(x)] += sum;
                }
            }
            std::uint8_t* dst = out.data() + static_cast<std::ptrdiff_t>(y) * area.draftWidth;
            for (int x = 0; x < area.draftWidth; ++x) {
                const int x0 = columns[static_cast<std::size_t>(x)];
                const int x1 = std::max(x0 + 1, columns[static_cast<std::size_t>(x) + 1]);
                const auto count = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
                dst[x] = static_cast<std::uint8_t>((sums[static_cast<std::size_t>(x)] + count / 2) /
                                                   count);
            }
        }
    });
    return out;
}

}  // namespace

DraftOutcome MakeDraft(DraftRequest request, const WorkContext& context) {
    DraftOutcome out;
    const DraftArea& area = request.area;
    const BaseImages& base = request.base;
    if (area.Empty() || !base.HasBaseGray() || area.left + area.width > base.width ||
        area.top + area.height > base.height) {
        return out;
    }
    out.images.area = area;
    out.reduced = request.reduced;
    if (out.reduced.baseId != base.id || out.reduced.area != area || !out.reduced.gray) {
        out.reduced = {base.id, area,
                       ShareBytes(ReduceGray(base.baseGray->data(), base.width, area))};
    }
    PipelineSettings settings = request.settings;
    settings.params = DraftParameters(settings.params, area);
    std::vector<std::uint8_t> gray;
    ApplyTone(*out.reduced.gray, settings.params, gray);
    const int w = area.draftWidth;
    const int h = area.draftHeight;
    out.images.gray =
        MakeShownImage(ImagePlane{ShareBytes(std::move(gray)), w, h, w, PixelLayout::Gray8},
                       ShownLevels::FromHalf);
    if (context.Stopped()) {
        out.stopped = true;
        return out;
    }
    const AdjustedPictureFile adjusted = PrepareAdjustedMaterialPicture(settings);
    ApplyGeneratedSurfaceAdjustment(settings);
    MemoryPipelineOutput output;
    RunMemoryPipeline(settings, ResolutionSource{w, h, settings.params.imageDpiX},
                      *out.images.gray->full.bytes, output, {}, context.stop);
    if (context.Stopped()) {
        out.stopped = true;
        return out;
    }
    if (!output.engraved.empty()) {
        out.images.engraved = MakeShownImage(
            ImagePlane{ShareBytes(std::move(output.engraved)), w, h,
                       static_cast<std::ptrdiff_t>((w + 3) & ~3), PixelLayout::Gray8},
            ShownLevels::FromHalf);
    }
    if (!output.simulated.empty()) {
        const auto stride =
            static_cast<std::ptrdiff_t>(BmpStride(static_cast<std::uint32_t>(w), 24));
        out.images.simulated = MakeShownImage(
            ImagePlane{ShareBytes(std::move(output.simulated)), w, h, stride, PixelLayout::Bgr24},
            ShownLevels::FromHalf);
    }
    return out;
}

}  // namespace halvorn
