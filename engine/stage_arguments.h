#pragma once

#include "engine/edges.h"
#include "engine/process_parameters.h"
#include "engine/screen.h"
#include "engine/threshold.h"

namespace halvorn {

/// The arguments of every stage both pipelines derive from a parameter record: one struct per
/// stage, holding the fields that stage reads, each made by its own function below.
struct StageArguments {
    EdgeArguments edges;
    bool edgesRun = false;  ///< edgesEnabled, n ≥ 3 and s ≠ 0
    ScreenArguments screen;
    ThresholdArguments threshold;
};

/// n = 2 × ((int)(edgeExtent ÷ 100 × 126 + 1) ÷ 2) + 1 in single precision, s = edgeStrength ÷ 20.
EdgeArguments EdgeArgumentsOf(const ProcessParameters& p);
/// With d = edDensity ÷ 100: the factor of non-negative errors (pixels that came out black) is
/// 1 + 5d and that of negative ones 1 − 0.2d for d ≥ 0, 1 − 0.2|d| and 1 + 5|d| for d < 0;
/// the noise gain is noiseGain × 0.01.
ScreenArguments ScreenArgumentsOf(const ProcessParameters& p);
/// The level thresholdLevel and the weight MixWeight(screenWeight).
ThresholdArguments ThresholdArgumentsOf(const ProcessParameters& p);

StageArguments DeriveStageArguments(const ProcessParameters& p);

/// Stage count and step of the progress reports. The final report is the integer part of
/// (done + step) in single precision.
struct ProgressPlan {
    int stages = 1;
    float step = 100.0f;
};
ProgressPlan PlanProgress(const ProcessParameters& p, bool countSimulation);

}  // namespace halvorn
