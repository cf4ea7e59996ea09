#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/pipeline_settings.h"
#include "engine/viewing_blur.h"

namespace halvorn {

/// The lightness an engraving takes for flat patches of adjusted greys (a measured or simulated
/// tone wedge). `greys` and `lightness` have the same length.
struct WedgeLightness {
    std::vector<int> greys;
    std::vector<double> lightness;
};

/// The lightness of the wedge at grey `a`: linear between the two steps whose greys enclose
/// it (steps in any order), the nearest step's outside them. Nothing for an empty wedge.
std::optional<double> InterpolateLightness(const WedgeLightness& wedge, double a);

/// How many tones of a wedge (steps in order, white to black) a person tells apart: 1 for the
/// first step, and 1 more for every step whose lightness differs from the step before it by
/// kDistinguishableDeltaL or more. 0 for an empty wedge.
inline constexpr double kDistinguishableDeltaL = 2.0;
int DistinguishableTones(std::span<const double> lightness);

/// The simulated engraving against the grayscale it was made from, both as seen from 30 cm.
struct ToneComparison {
    double meanDeltaL = 0.0;     ///< mean |ΔL*| over the blurred image
    double largestDeltaL = 0.0;  ///< largest |ΔL*| over the blurred image
    double similarity = 0.0;     ///< mean SSIM of the two blurred lightness images
    double sigmaPixels = 0.0;    ///< the viewing blur, pixels of the image
    BlurSampling sampling;       ///< how the blurred images were sampled
};

/// Compares a simulated engraving with its adjusted grayscale mapped into the material's range:
/// grey a should look like blackL + (whiteL − blackL) × L*(a) ÷ 100, L*(a) the lightness of
/// the sRGB grey a, blackL and whiteL the lightness the material takes for adjusted grey 0 and
/// 255. Both images go to linear luminance, are blurred by ViewingBlurSigma(dpi) as
/// PlanBlurSampling samples them, and back to L*; then |ΔL*| and SSIM per sample.
/// `gray`: width × height bytes, top row first; `simulated`: 24-bit rows (blue, green, red),
/// top row first, `stride` bytes apart. Nothing when the sizes do not fit.
std::optional<ToneComparison> CompareWithGrayscale(std::span<const std::uint8_t> gray,
                                                   std::span<const std::uint8_t> simulated,
                                                   std::size_t stride, int width, int height,
                                                   double dpi, double blackL, double whiteL);

/// How good an engraving will look.
struct QualityReadout {
    ToneComparison tone;
    int distinguishableTones = 0;  ///< of kWedgeSteps steps of image grey, at these settings
    int wedgeSteps = 0;
    bool tonesFromCalibration = false;  ///< from a photographed card, else a simulated one
    double blackLightness = 0.0;        ///< L* the material takes for adjusted grey 0
    double whiteLightness = 0.0;        ///< ... and for 255
};

/// The readout of a processed image. `settings` as RunMemoryPipeline takes them (a recoloured
/// material picture already prepared); `gray` the adjusted grayscale and `simulated` its
/// simulation (top-down 24-bit rows, `stride` bytes apart). The material's range comes from
/// SimulateGrayPatches of greys 0 and 255. The tones: the image greys WedgeGreys() through the
/// tone settings (black, white, gamma when grayscaleEnabled), looked up in `calibration` (the
/// measured wedge of the material's card, by adjusted grey) when given, else simulated with
/// SimulateGrayPatches. The engraving's resolution is imageDpiX. A generated surface without a
/// seed is simulated with seed 0. Nothing when the settings make no simulation or the images
/// do not fit.
std::optional<QualityReadout> ComputeQualityReadout(const PipelineSettings& settings,
                                                    std::span<const std::uint8_t> gray,
                                                    std::span<const std::uint8_t> simulated,
                                                    std::size_t stride, int width, int height,
                                                    const WedgeLightness* calibration = nullptr);

}  // namespace halvorn
