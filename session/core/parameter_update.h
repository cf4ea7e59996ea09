#pragma once

#include <cstdint>

#include "engine/process_parameters.h"

namespace halvorn {

/// The parameter panel's values, sent to its session on every change.
struct ParameterUpdate {
    bool grayscaleEnabled = false;
    bool edgesEnabled = false;
    bool screenEnabled = false;
    bool thresholdEnabled = false;
    bool reversePolarity = false;
    bool mirrorEnabled = false;
    bool simulationEnabled = false;
    double black = 0.0;
    double gamma = 1.0;
    double white = 255.0;
    std::int32_t edgeExtent = 1;
    float edgeStrength = 0.0f;
    float density = 0.0f;
    float noiseGain = 0.0f;
    std::int32_t screenWeight = 0;
    std::int32_t threshold = 0;
    std::int32_t power = 0;
    std::int32_t speed = 0;
    double machineDpi = 300.0;
};

/// Writes an update into a parameter record: gamma in single precision, black and white
/// truncated, midtone by the commit rule from the new black and gamma and the previous white, the
/// slider values (real ones truncated), the flags, polarity 1 or 0. Returns true when polarity
/// changed.
bool ApplyParameterUpdate(const ParameterUpdate& update, ProcessParameters& params);

/// The update a panel loaded from `params` sends: the panel's loading rules applied (black 0 when
/// negative, white 255 when outside 0..255, gamma 1 when not positive and then as the markers
/// give it back, sliders clamped, an even edge extent made odd, power and speed truncated, machine
/// DPI truncated and 300 when not positive).
ParameterUpdate UpdateFromParameters(const ProcessParameters& params);

}  // namespace halvorn
