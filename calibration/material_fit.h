#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

#include "calibration/card_layout.h"
#include "calibration/card_simulation.h"
#include "engine/lab_colour.h"

namespace halvorn {

/// One photographed patch: a patch of the layout, the power it was burned with (an index into
/// FitProblem::powers), the measuring grid of its photo and its measured colour.
struct Observation {
    int patch = 0;
    int power = 0;
    int grid = 1;
    Lab measured;
};

/// What the fit works on. `start` is the card's record with the material's own values (its
/// surface, mark, response and spot growth): the first guess, and everything the fit does not
/// change. `powers` are the distinct powers (with their speeds) photographed, at most five.
struct FitProblem {
    CardLayout layout;
    const CardSimulator* simulator = nullptr;
    ProcessParameters start;
    std::vector<PowerRow> powers;
    std::vector<Observation> observations;
    /// Asked to stop: the fit ends at its next step without a result (FitReport::stopped).
    std::stop_token stop;
    /// Receives how far the fit has come, 0..100, on the fit's thread; may be empty.
    std::function<void(int percent)> progress;
};

/// The values the fit finds.
struct FittedValues {
    std::array<std::uint8_t, 3> mark{};  ///< red, green, blue of the mark colour
    std::vector<float> darkness;         ///< the response factor at each power
    float spotGrowth = 1.0f;
};

/// `start` with the fitted values: the coloured mark model with that mark colour, the spot
/// growth, and a response table of one pair per power (sorted by power); the reference machine
/// becomes the card's machine at the first power's speed, so that each pair holds its power as
/// burned (scaled by the speeds where they differ) and its darkness (factor × power ÷ base).
ProcessParameters WithFittedValues(const ProcessParameters& start, const FittedValues& values,
                                   const std::vector<PowerRow>& powers);

/// The record `params` at power row `power` of the problem.
ProcessParameters AtPower(const ProcessParameters& params, const PowerRow& power);

/// The simulated colour of every observation's patch with the record `material` (at each
/// observation's power), measured as the photographs are.
std::vector<Lab> SimulateObservations(const FitProblem& problem, const ProcessParameters& material);

struct PatchComparison {
    int patch = 0;
    int power = 0;
    Lab measured;
    Lab before;  ///< simulated with `start`
    Lab after;   ///< simulated with the fitted record
};

struct FitReport {
    FittedValues values;
    ProcessParameters params;  ///< WithFittedValues
    std::vector<PatchComparison> patches;
    double meanBefore = 0.0;
    double largestBefore = 0.0;
    double meanAfter = 0.0;
    double largestAfter = 0.0;
    int evaluations = 0;   ///< simulations of the card the fit ran
    bool stopped = false;  ///< asked to stop before it was done: nothing else is set
};

/// Finds the mark colour, the response factor at each power and the spot growth whose
/// simulation of the card comes nearest to the photographed patches (least squares of the ΔE
/// of every observation): a coarse search of factor and growth with the solid patch's colour
/// as the mark, then damped Gauss–Newton steps (Levenberg–Marquardt) with differences taken
/// over steps the simulation's whole-number weights can see.
FitReport FitMaterial(const FitProblem& problem);

}  // namespace halvorn
