#include "engine/stage_arguments.h"

#include <algorithm>
#include <cmath>

#include "engine/threshold.h"

namespace halvorn {

namespace {

/// The integer part of v, held within [lo, hi]; NaN gives 0. Values from damaged or hand-made
/// records can lie far outside the panel's ranges.
int TruncateWithin(double v, int lo, int hi) {
    if (std::isnan(v))
        return 0;
    return static_cast<int>(
        std::clamp(std::trunc(v), static_cast<double>(lo), static_cast<double>(hi)));
}

// Half a box past any image: n = 2 × half + 1 still fits an int.
constexpr int kMaxHalfBox = 1 << 29;

}  // namespace

StageArguments DeriveStageArguments(const ProcessParameters& p) {
    StageArguments a;
    // In single precision, like the rest of the record's arithmetic.
    const int half = TruncateWithin(static_cast<float>(p.edgeExtent) / 100.0f * 126.0f + 1.0f,
                                    -2 * kMaxHalfBox, 2 * kMaxHalfBox) /
                     2;
    a.edgeBox = 2 * half + 1;
    a.edgeFactor = static_cast<float>(p.edgeStrength) / 20.0f;
    a.edgesRun = p.edgesEnabled != 0 && a.edgeBox >= 3 && a.edgeFactor != 0.0f;

    const float d = static_cast<float>(p.edDensity) / 100.0f;
    if (d >= 0.0f) {
        a.posFactor = 1.0f + 5.0f * d;
        a.negFactor = 1.0f - 0.2f * d;
    } else {
        a.posFactor = 1.0f - 0.2f * std::fabs(d);
        a.negFactor = 1.0f + 5.0f * std::fabs(d);
    }
    a.noiseGain = static_cast<float>(p.noiseGain) * 0.01f;
    a.mixWeight = MixWeight(p.screenWeight);
    return a;
}

ProgressPlan PlanProgress(const ProcessParameters& p, bool countSimulation) {
    ProgressPlan plan;
    plan.stages = 1 + (p.edgesEnabled ? 1 : 0) + ((p.screenEnabled || p.thresholdEnabled) ? 1 : 0) +
                  ((countSimulation && p.simulationEnabled) ? 1 : 0);
    plan.step = 100.0f / static_cast<float>(plan.stages);
    return plan;
}

}  // namespace halvorn
