#include "engine/tone_wedge.h"

#include <algorithm>
#include <cmath>

#include "engine/memory_pipeline.h"

namespace halvorn {

std::vector<int> WedgeGreys(int steps) {
    std::vector<int> greys;
    if (steps < 2)
        return greys;
    for (int k = 0; k < steps; ++k) {
        const double v = 255.0 * (steps - 1 - k) / (steps - 1);
        greys.push_back(static_cast<int>(std::round(v)));
    }
    return greys;
}

Lab MeanColour(const std::uint8_t* rows, std::size_t stride, int x0, int y0, int w, int h) {
    const auto& linear = SrgbByteToLinear();
    double sum[3] = {0.0, 0.0, 0.0};
    for (int y = y0; y < y0 + h; ++y) {
        const std::uint8_t* p = rows + static_cast<std::size_t>(y) * stride + 3 * x0;
        for (int x = 0; x < w; ++x, p += 3) {
            sum[0] += linear[p[0]];
            sum[1] += linear[p[1]];
            sum[2] += linear[p[2]];
        }
    }
    const double n = std::max(1, w * h);
    return LinearRgbToLab(LinearRgb{sum[2] / n, sum[1] / n, sum[0] / n});
}

std::vector<Lab> SimulateGrayPatches(const PipelineSettings& settings, std::span<const int> greys) {
    std::vector<Lab> colours;
    PipelineSettings run = settings;
    run.params.simulationEnabled = 1;
    const ResolutionSource source{kGrayPatchPixels, kGrayPatchPixels, run.params.imageDpiX};
    std::vector<std::uint8_t> patch(static_cast<std::size_t>(kGrayPatchPixels) * kGrayPatchPixels);
    MemoryPipelineOutput output;
    const int margin = (kGrayPatchPixels - kGrayPatchMeasured) / 2;
    for (const int grey : greys) {
        std::fill(patch.begin(), patch.end(), static_cast<std::uint8_t>(std::clamp(grey, 0, 255)));
        RunMemoryPipeline(run, source, patch, output, {});
        if (output.simulated.empty())
            return {};
        const std::size_t stride = BmpStride(kGrayPatchPixels, 24);
        colours.push_back(MeanColour(output.simulated.data(), stride, margin, margin,
                                     kGrayPatchMeasured, kGrayPatchMeasured));
    }
    return colours;
}

}  // namespace halvorn
