#pragma once

#include <array>

#include "engine/process_parameters.h"
#include "engine/surface_texture.h"

namespace halvorn {

/// Weights of one dot, [dy + 2][dx + 2] for offsets −2..2 (dx along the scan line, dy across
/// the lines). 128 leaves a pixel unchanged; smaller values darken it (or pull it towards the
/// mark colour), larger ones, from a negative darkness, do the opposite.
using DotWeights = std::array<std::array<int, 5>, 5>;

/// Largest weight kept. Every channel result is clamped to 0..255, so with a weight this large
/// any difference between a channel and the mark colour already saturates: a larger weight
/// would give the same bytes.
inline constexpr int kMaxDotWeight = 65536;

/// The shape and strength of one laser dot, computed once per run.
struct DotModel {
    double darkness = 0.0;  ///< peak darkness D after the spot adjustments
    double sigmaH = 0.0;    ///< horizontal spread in pixels, after the size correction
    double sigmaV = 0.0;    ///< vertical spread in pixels, after the size correction
    /// exp(−d² ÷ (2σh²)) and exp(−d² ÷ (2σv²)) for d = −2..2.
    std::array<double, 5> falloffH{};
    std::array<double, 5> falloffV{};
    DotWeights weights{};  ///< step-8 weights with `darkness`
    int reach = 2;         ///< 1 when the outer ring of `weights` is all ≥ 128, else 2
};

/// Sum over the 5 × 5 grid of G = exp(−dx²/(2σh²)) × exp(−dy²/(2σv²)); for a mark model other
/// than 1 the sum of G × markLength + (1 − G) × averageLength instead. Double precision.
double DotMarkSum(double sigmaH, double sigmaV, int markModel, double markLength,
                  double averageLength);

/// Size correction of the spreads: the factor interpolated linearly at h = (σh + σv) ÷ 2
/// through (0.1, 1.821), (0.2, 1.570), … (1.0, 1.042); 1.821 below 0.1, the line through the
/// last two points at or above 1.0; never below 1.
double SpotSizeFactor(double h);

/// Weights for a darkness: w = (1 − falloffH[dx] × darkness × falloffV[dy]) × 128, clamped
/// below at 0, rounded half to even. A weight that is then not a finite number (0/0 from a
/// zero spot size, say) is 128; one above kMaxDotWeight is kMaxDotWeight.
DotWeights WeightsForDarkness(const DotModel& model, double darkness);

/// The dot model of a parameter record: energy and MaterialResponse in single precision, the
/// rest in double precision. `averageSurface` is the average surface colour, used for the
/// colour-weighted sums of mark models other than 1.
DotModel ComputeDotModel(const ProcessParameters& params, Bgr averageSurface);

}  // namespace halvorn
