#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "calibration/card_layout.h"
#include "calibration/patch_measure.h"

namespace halvorn {

// The light over a photographed card: where the unburned card shows more or less than the
// surface the simulation lays there, per channel, as a smooth field.

/// A point of unburned card: where it is (−1..1 over the card) and the logarithm of
/// photographed ÷ expected there.
struct LightSample {
    double x = 0.0;
    double y = 0.0;
    std::array<double, 3> logRatio{};
    bool whiteReference = false;
};

/// The light as exp of a quadratic in x and y per channel.
struct LightField {
    std::array<std::array<double, 6>, 3> c{};

    static std::array<double, 6> Terms(double x, double y) {
        return {1.0, x, y, x * x, x * y, y * y};
    }
    double Log(int channel, double x, double y) const {
        const auto t = Terms(x, y);
        double v = 0.0;
        for (int k = 0; k < 6; ++k)
            v += c[static_cast<std::size_t>(channel)][static_cast<std::size_t>(k)] *
                 t[static_cast<std::size_t>(k)];
        return v;
    }
};

/// How far around each point the light is measured on the unburned card.
inline constexpr double kLightSmoothingMm = 1.5;

/*
 * The light is read off the unburned card by normalised smoothing: photo and expected surface,
 * each masked to the unburned cells, are blurred by a Gaussian of kLightSmoothingMm and divided
 * by the blurred mask, so that each point sees the mean of the unburned card around it. The
 * grain or speckle of the surface, sharp in the simulation and softened in the photo, then
 * averages out instead of making single blocks darker or lighter than they should be.
 * `mask` holds 1 for unburned cells, 2 for the white reference, 0 elsewhere; the white
 * reference counts only with `withWhiteReference`.
 */
std::vector<LightSample> SampleLight(const LinearImage& cells,
                                     const std::vector<std::uint8_t>& mask,
                                     const CardLayout& layout, int grid,
                                     const LinearImage& expected, bool withWhiteReference);

/// The quadratic of each channel fitted by least squares to the samples' logarithms, three
/// times, leaving out those more than three median deviations off (at least 0.01); fewer than
/// 12 samples give a flat light.
LightField FitLight(const std::vector<LightSample>& samples);

/// The cells divided by the light, each channel multiplied by `scale`.
LinearImage Corrected(const LinearImage& cells, const LightField& light, LinearRgb scale);

}  // namespace halvorn
