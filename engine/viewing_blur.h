#pragma once

#include <cstddef>
#include <vector>

namespace halvorn {

/// A plane of single-precision values, rows top-down, `width` values per row.
struct FloatPlane {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    float* Row(int y) { return values.data() + static_cast<std::size_t>(y) * width; }
    const float* Row(int y) const { return values.data() + static_cast<std::size_t>(y) * width; }
};

/// The eye at a distance of 30 cm blurs the picture by about 2 minutes of arc: a Gaussian of
/// σ = 300 mm × tan(2′) ≈ 0.1745 mm on the engraving.
inline constexpr double kViewingDistanceMm = 300.0;
inline constexpr double kViewingBlurArcMinutes = 2.0;

/// σ of the viewing blur in pixels of an image of `dpi` dots per inch.
double ViewingBlurSigma(double dpi);

/// How the readout samples a picture blurred by σ pixels: every `step` pixels (box means of
/// step × step pixels, so that a 100-megapixel image is not held several times over), with a
/// Gaussian of `sigma` sample spacings on the samples, so that the box and the Gaussian
/// together blur by σ: step = max(1, ⌊σ ÷ 1.5⌋), raised until the samples are at most
/// `maxSamples`; sigma = √(max(σ² − (step² − 1) ÷ 12, 0)) ÷ step.
struct BlurSampling {
    int step = 1;
    double sigma = 0.0;
};
BlurSampling PlanBlurSampling(double sigmaPixels, int width, int height,
                              double maxSamples = 16.0e6);

/// Gaussian blur of the plane in place, taps out to 3σ, edges clamped (the border pixel is
/// repeated). σ below 0.05 leaves the plane as it is. Double-precision sums; on the engine's
/// threads with the same values for any thread count.
void GaussianBlur(FloatPlane& plane, double sigma);

/// Mean structural similarity of two planes of the same size holding lightness (0..100): the
/// SSIM of every pixel with an 11 × 11 Gaussian window of σ 1.5 (edges clamped) and the
/// constants (0.01 × 100)² and (0.03 × 100)², averaged over the plane. 1 for equal planes.
double MeanStructuralSimilarity(const FloatPlane& x, const FloatPlane& y);

}  // namespace halvorn
