/*
 * Turns process parameters and the average surface colour into a 5 × 5 table of weights around a
 * dot, where 128 leaves a cell unchanged and smaller values darken it. ComputeDotModel derives a
 * darkness from energy and material response, and a horizontal and a vertical spread from spot
 * size and power. It then adjusts both for resolution and stretch, using ratios of DotMarkSum to
 * compensate the darkness when the spread changes. WeightsForDarkness finally combines the stored
 * falloffs with the darkness.
 */
#include "engine/dot_model.h"

#include <cmath>

namespace halvorn {

namespace {

// Dividing a length by this gives the spread in cells: a spot size of 0.008 yields 0.008 × 0.5 /
// 0.004 = 1 before growth.
constexpr double kPixelInches = 0.004;

// Gives 1 at distance 0 and, for sigma 1, about 0.607 at distance 1. A sigma of 0 makes the centre
// 0 / 0, not a number, which WeightsForDarkness catches.
double Falloff(int d, double sigma) {
    return std::exp(-static_cast<double>(d * d) / (2.0 * sigma * sigma));
}

double Length(double a, double b, double c) {
    return std::sqrt(a * a + b * b + c * c);
}

/// The factor a spot-stretch field scales its spread by.
double StretchFactor(std::int32_t field) {
    if (field == 0)
        return 1.0;
    // Zero is handled above because the product would be 0 and collapse the spread. A field of 1
    // gives 5.04.
    const double product = static_cast<double>(field) * 5.0;
    return product * (product >= 0.0 ? 1.008 : 1.0016);
}

}  // namespace

double DotMarkSum(double sigmaH, double sigmaV, int markModel, double markLength,
                  double averageLength) {
    double sum = 0.0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const double g = Falloff(dx, sigmaH) * Falloff(dy, sigmaV);
            // Model 1 sums bare falloff; other models blend the two colour lengths, so g = 0.25
            // with lengths 100 and 200 adds 175.
            sum += markModel == 1 ? g : g * markLength + (1.0 - g) * averageLength;
        }
    }
    return sum;
}

// Interpolates linearly between table points: h = 0.25 gives 1.570 − 0.196 × 0.5 = 1.472. Below
// 0.1 the first factor holds; above 1.0 the last segment's slope continues, so 1.2 gives 1.022,
// and the result never drops below 1.
double SpotSizeFactor(double h) {
    static constexpr double kThresholds[10] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
    static constexpr double kFactors[10] = {1.821, 1.570, 1.374, 1.246, 1.167,
                                            1.118, 1.087, 1.066, 1.052, 1.042};
    double factor = kFactors[0];
    if (h >= kThresholds[9]) {
        const double slope = (kFactors[9] - kFactors[8]) / (kThresholds[9] - kThresholds[8]);
        factor = kFactors[9] + slope * (h - kThresholds[9]);
    } else if (h >= kThresholds[0]) {
        int i = 0;
        // The branch guarantees h below the last threshold, so i stops at 8 at the latest and i +
        // 1 stays inside the table.
        while (!(h < kThresholds[i + 1]))
            ++i;
        const double slope =
            (kFactors[i + 1] - kFactors[i]) / (kThresholds[i + 1] - kThresholds[i]);
        factor = kFactors[i] + slope * (h - kThresholds[i]);
    }
    return factor > 1.0 ? factor : 1.0;
}

DotWeights WeightsForDarkness(const DotModel& model, double darkness) {
    DotWeights weights{};
    for (int dy = 0; dy < 5; ++dy) {
        for (int dx = 0; dx < 5; ++dx) {
            double w = (1.0 - model.falloffH[static_cast<std::size_t>(dx)] * darkness *
                                  model.falloffV[static_cast<std::size_t>(dy)]) *
                       128.0;
            if (w < 0.0)
                w = 0.0;
            // Comes after the negative test, which not-a-number passes; such a cell becomes
            // neutral instead of reaching the integer cast.
            if (!std::isfinite(w))
                w = 128.0;
            if (w > kMaxDotWeight)
                w = kMaxDotWeight;
            // With falloffs 1 and 0.607 and darkness 0.5, the cell is (1 − 0.3035) × 128 = 89.15,
            // stored as 89.
            weights[static_cast<std::size_t>(dy)][static_cast<std::size_t>(dx)] =
                static_cast<int>(std::nearbyint(w));
        }
    }
    return weights;
}

DotModel ComputeDotModel(const ProcessParameters& params, Bgr averageSurface) {
    const float energy =
        Energy(params.powerPercent, params.laserWatts, params.maxSpeed, params.speedPercent);
    const ResponseResult response = MaterialResponse(params, energy);
    const double k = response.darkness;
    const double g = response.spotGrowth;
    const double power = params.powerPercent;
    const double machineDpi = params.machineDpi;
    const double imageDpi = params.imageDpiX;
    const double spotSize = params.spotSize;

    const auto& mark = params.markColours[0];
    const double markLength = Length(mark[0], mark[1], mark[2]);
    const double averageLength =
        Length(averageSurface.red, averageSurface.green, averageSurface.blue);
    auto sum = [&](double sh, double sv) {
        return DotMarkSum(sh, sv, params.markModel, markLength, averageLength);
    };

    double d = machineDpi / imageDpi * static_cast<double>(energy) * k;
    if (params.refSpotSize != params.spotSize) {
        const double refSigma = static_cast<double>(params.refSpotSize) / kPixelInches;
        const double sigma = spotSize / kPixelInches;
        d = d * sum(refSigma, refSigma) / sum(sigma, sigma);
    }

    // Only the horizontal spread has a power term: at 100 percent it adds 0.0005 / 0.004 = 0.125
    // before growth.
    double sigmaH = (power * 0.01 / 500.0 * 0.25 + spotSize * 0.5) / kPixelInches * g;
    double sigmaV = spotSize * 0.5 / kPixelInches * g;

    if (params.machineDpi != params.imageDpiX) {
        const double r = 1.0 / machineDpi;
        const double grow = (machineDpi - imageDpi) / imageDpi * 0.5 * r;
        // Only a machine resolution above the image's widens the spread; 600 over 300 dpi adds
        // 0.000833 / 0.004 = 0.208 before growth.
        if (grow > 0.0) {
            const double grownV = grow / kPixelInches * g + sigmaV;
            d *= sum(sigmaH, sigmaV) / sum(sigmaH, grownV);
            sigmaV = grownV;
        }
    }

    if (params.spotStretchH != 0 || params.spotStretchV != 0) {
        const double factorH = StretchFactor(params.spotStretchH);
        const double factorV = StretchFactor(params.spotStretchV);
        // The ratio needs the spreads from before the stretch, so the darkness is updated ahead of
        // them.
        d *= sum(sigmaH, sigmaV) / sum(sigmaH * factorH, sigmaV * factorV);
        sigmaH *= factorH;
        sigmaV *= factorV;
    }

    // Both axes share one factor taken from their mean, which keeps their proportion.
    const double size = SpotSizeFactor((sigmaH + sigmaV) / 2.0);
    sigmaH *= size;
    sigmaV *= size;

    DotModel model;
    model.darkness = d;
    model.sigmaH = sigmaH;
    model.sigmaV = sigmaV;
    for (int i = 0; i < 5; ++i) {
        model.falloffH[static_cast<std::size_t>(i)] = Falloff(i - 2, sigmaH);
        model.falloffV[static_cast<std::size_t>(i)] = Falloff(i - 2, sigmaV);
    }
    model.weights = WeightsForDarkness(model, d);
    bool outerUnchanged = true;
    for (int dy = 0; dy < 5; ++dy) {
        for (int dx = 0; dx < 5; ++dx) {
            const bool outer = dx == 0 || dx == 4 || dy == 0 || dy == 4;
            if (outer &&
                model.weights[static_cast<std::size_t>(dy)][static_cast<std::size_t>(dx)] < 128)
                outerUnchanged = false;
        }
    }
    // Reach 1 means the outer ring holds no weight below 128, so all darkening lies in the inner 3
    // × 3 cells.
    model.reach = outerUnchanged ? 1 : 2;
    return model;
}

}  // namespace halvorn
