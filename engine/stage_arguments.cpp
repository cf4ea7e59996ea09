#include "engine/stage_arguments.h"

#include <algorithm>
#include <cmath>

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

EdgeArguments EdgeArgumentsOf(const ProcessParameters& p) {
    // In single precision, like the rest of the record's arithmetic.
    const int half = TruncateWithin(static_cast<float>(p.edgeExtent) / 100.0f * 126.0f + 1.0f,
                                    -2 * kMaxHalfBox, 2 * kMaxHalfBox) /
                     2;
    return EdgeArguments{2 * half + 1, static_cast<float>(p.edgeStrength) / 20.0f};
}

ScreenArguments ScreenArgumentsOf(const ProcessParameters& p) {
    ScreenArguments a;
    const float d = static_cast<float>(p.edDensity) / 100.0f;
    if (d >= 0.0f) {
        a.factors.positive = 1.0f + 5.0f * d;
        a.factors.negative = 1.0f - 0.2f * d;
    } else {
        a.factors.positive = 1.0f - 0.2f * std::fabs(d);
        a.factors.negative = 1.0f + 5.0f * std::fabs(d);
    }
    a.noiseGain = static_cast<float>(p.noiseGain) * 0.01f;
    return a;
}

ThresholdArguments ThresholdArgumentsOf(const ProcessParameters& p) {
    return ThresholdArguments{p.thresholdLevel, MixWeight(p.screenWeight)};
}

StageArguments DeriveStageArguments(const ProcessParameters& p) {
    StageArguments a;
    a.edges = EdgeArgumentsOf(p);
    a.edgesRun = p.edgesEnabled != 0 && a.edges.box >= 3 && a.edges.factor != 0.0f;
    a.screen = ScreenArgumentsOf(p);
    a.threshold = ThresholdArgumentsOf(p);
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
