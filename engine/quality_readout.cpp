#include "engine/quality_readout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "engine/bitmap_record.h"
#include "engine/lab_colour.h"
#include "engine/parallel.h"
#include "engine/tone.h"
#include "engine/tone_wedge.h"

namespace halvorn {

std::optional<double> InterpolateLightness(const WedgeLightness& wedge, double a) {
    const std::size_t n = std::min(wedge.greys.size(), wedge.lightness.size());
    if (n == 0)
        return std::nullopt;
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t i, std::size_t j) { return wedge.greys[i] < wedge.greys[j]; });
    if (a <= wedge.greys[order.front()])
        return wedge.lightness[order.front()];
    for (std::size_t k = 1; k < n; ++k) {
        const std::size_t lo = order[k - 1];
        const std::size_t hi = order[k];
        if (a <= wedge.greys[hi]) {
            const double span = wedge.greys[hi] - wedge.greys[lo];
            const double t = span > 0.0 ? (a - wedge.greys[lo]) / span : 1.0;
            return wedge.lightness[lo] + t * (wedge.lightness[hi] - wedge.lightness[lo]);
        }
    }
    return wedge.lightness[order.back()];
}

int DistinguishableTones(std::span<const double> lightness) {
    if (lightness.empty())
        return 0;
    int tones = 1;
    for (std::size_t k = 1; k < lightness.size(); ++k) {
        if (std::abs(lightness[k] - lightness[k - 1]) >= kDistinguishableDeltaL)
            ++tones;
    }
    return tones;
}

namespace {

/// Box means of step × step pixels of the luminance of both images (the last row and column
/// of boxes take what is left).
void ReduceLuminance(std::span<const std::uint8_t> gray, std::span<const std::uint8_t> simulated,
                     std::size_t stride, int width, int height, int step,
                     const std::array<float, 256>& targetLuminance, FloatPlane& target,
                     FloatPlane& engraving) {
    const auto& linear = SrgbByteToLinear();
    const int w = (width + step - 1) / step;
    const int h = (height + step - 1) / step;
    for (FloatPlane* plane : {&target, &engraving}) {
        plane->width = w;
        plane->height = h;
        plane->values.assign(static_cast<std::size_t>(w) * h, 0.0f);
    }
    ForEachBand(h, 4, [&](RowRange band) {
        for (int by = band.first; by < band.last; ++by) {
            const int y1 = std::min(height, (by + 1) * step);
            for (int bx = 0; bx < w; ++bx) {
                const int x1 = std::min(width, (bx + 1) * step);
                double t = 0.0, e = 0.0;
                for (int y = by * step; y < y1; ++y) {
                    const std::uint8_t* g = gray.data() + static_cast<std::size_t>(y) * width;
                    const std::uint8_t* s = simulated.data() + static_cast<std::size_t>(y) * stride;
                    for (int x = bx * step; x < x1; ++x) {
                        t += targetLuminance[g[x]];
                        const std::uint8_t* p = s + 3 * x;
                        e += Luminance(LinearRgb{linear[p[2]], linear[p[1]], linear[p[0]]});
                    }
                }
                const double n = static_cast<double>(y1 - by * step) * (x1 - bx * step);
                target.Row(by)[bx] = static_cast<float>(t / n);
                engraving.Row(by)[bx] = static_cast<float>(e / n);
            }
        }
    });
}

void ToLightness(FloatPlane& plane) {
    for (float& v : plane.values)
        v = static_cast<float>(LightnessOfLuminance(std::max(0.0f, v)));
}

}  // namespace

std::optional<ToneComparison> CompareWithGrayscale(std::span<const std::uint8_t> gray,
                                                   std::span<const std::uint8_t> simulated,
                                                   std::size_t stride, int width, int height,
                                                   double dpi, double blackL, double whiteL) {
    if (width <= 0 || height <= 0 || stride < static_cast<std::size_t>(width) * 3 ||
        gray.size() < static_cast<std::size_t>(width) * height ||
        simulated.size() < stride * static_cast<std::size_t>(height)) {
        return std::nullopt;
    }
    ToneComparison result;
    result.sigmaPixels = ViewingBlurSigma(dpi > 0.0 ? dpi : 96.0);
    result.sampling = PlanBlurSampling(result.sigmaPixels, width, height);
    std::array<float, 256> targetLuminance{};
    for (int a = 0; a < 256; ++a) {
        const double lightness = LightnessOfLuminance(SrgbToLinear(a / 255.0));
        const double mapped = blackL + (whiteL - blackL) * lightness / 100.0;
        targetLuminance[static_cast<std::size_t>(a)] =
            static_cast<float>(LuminanceOfLightness(mapped));
    }
    FloatPlane target, engraving;
    ReduceLuminance(gray, simulated, stride, width, height, result.sampling.step, targetLuminance,
                    target, engraving);
    GaussianBlur(target, result.sampling.sigma);
    GaussianBlur(engraving, result.sampling.sigma);
    ToLightness(target);
    ToLightness(engraving);
    double sum = 0.0;
    for (std::size_t i = 0; i < target.values.size(); ++i) {
        const double d = std::abs(static_cast<double>(engraving.values[i]) - target.values[i]);
        sum += d;
        result.largestDeltaL = std::max(result.largestDeltaL, d);
    }
    result.meanDeltaL = sum / static_cast<double>(target.values.size());
    result.similarity = MeanStructuralSimilarity(engraving, target);
    return result;
}

std::optional<QualityReadout> ComputeQualityReadout(const PipelineSettings& settings,
                                                    std::span<const std::uint8_t> gray,
                                                    std::span<const std::uint8_t> simulated,
                                                    std::size_t stride, int width, int height,
                                                    const WedgeLightness* calibration) {
    PipelineSettings run = settings;
    if (!run.surfaceSeed)
        run.surfaceSeed = 0;
    const ProcessParameters& p = run.params;
    std::array<std::uint8_t, 256> tone{};
    if (p.grayscaleEnabled != 0)
        tone = ToneTable(p.black, p.white, p.gamma);
    else
        std::iota(tone.begin(), tone.end(), std::uint8_t{0});

    std::vector<int> adjusted{0, 255};
    const std::vector<int> steps = WedgeGreys();
    for (const int grey : steps)
        adjusted.push_back(tone[static_cast<std::size_t>(grey)]);
    const std::vector<Lab> colours = SimulateGrayPatches(run, adjusted);
    if (colours.size() != adjusted.size())
        return std::nullopt;

    QualityReadout readout;
    readout.blackLightness = colours[0].L;
    readout.whiteLightness = colours[1].L;
    const auto comparison =
        CompareWithGrayscale(gray, simulated, stride, width, height, p.imageDpiX,
                             readout.blackLightness, readout.whiteLightness);
    if (!comparison)
        return std::nullopt;
    readout.tone = *comparison;

    std::vector<double> lightness;
    readout.tonesFromCalibration = calibration && !calibration->greys.empty();
    for (std::size_t k = 0; k < steps.size(); ++k) {
        if (readout.tonesFromCalibration)
            lightness.push_back(*InterpolateLightness(*calibration, adjusted[k + 2]));
        else
            lightness.push_back(colours[k + 2].L);
    }
    readout.wedgeSteps = static_cast<int>(steps.size());
    readout.distinguishableTones = DistinguishableTones(lightness);
    return readout;
}

}  // namespace halvorn
