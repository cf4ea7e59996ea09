#pragma once

#include "engine/process_parameters.h"

namespace halvorn {

/// The kernel arguments both pipelines derive from a parameter record.
struct StageArguments {
    int edgeBox = 0;          ///< n = 2 × ((int)(edgeExtent ÷ 100 × 126 + 1) ÷ 2) + 1
    float edgeFactor = 0.0f;  ///< s = edgeStrength ÷ 20
    bool edgesRun = false;    ///< edgesEnabled, n ≥ 3 and s ≠ 0
    float posFactor = 1.0f;   ///< factor of non-negative errors (pixels that came out black)
    float negFactor = 1.0f;   ///< factor of negative errors (pixels that came out white)
    float noiseGain = 0.0f;   ///< noiseGain × 0.01
    int mixWeight = 0;        ///< weight of the screened image, 0..128
};

StageArguments DeriveStageArguments(const ProcessParameters& p);

/// Stage count and step of the progress reports. The final report is the integer part of
/// (done + step) in single precision.
struct ProgressPlan {
    int stages = 1;
    float step = 100.0f;
};
ProgressPlan PlanProgress(const ProcessParameters& p, bool countSimulation);

}  // namespace halvorn
