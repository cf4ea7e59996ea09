#pragma once

#include <vector>

#include "calibration/calibration.h"

namespace halvorn {

/// The lightness of one power's wedge, step by step (white to black): as photographed, as the
/// material simulated it before the fit and as the fitted material simulates it. A step
/// photographed several times holds the mean of its photos.
struct WedgeCurve {
    PowerRow power;
    std::vector<int> steps;
    std::vector<double> measured;
    std::vector<double> before;
    std::vector<double> after;
};

/// What the calibration dialog plots: one curve of each kind per power, and the range of L*
/// they span, widened to whole tens.
struct CalibrationPlot {
    std::vector<WedgeCurve> curves;
    int steps = 0;  ///< the wedge's steps (the x axis runs 0 .. steps - 1)
    double lowL = 0.0;
    double highL = 100.0;
};

/// The plot of a fit of the card `layout`; no curves when the fit compared no wedge patch.
CalibrationPlot PlotOf(const CardLayout& layout, const CalibrationOutcome& outcome);

}  // namespace halvorn
