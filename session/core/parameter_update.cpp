#include "session/core/parameter_update.h"

namespace halvorn {

bool ApplyParameterUpdate(const ParameterUpdate& update, ProcessParameters& params) {
    params.gamma = static_cast<float>(update.gamma);
    params.black = static_cast<std::int32_t>(update.black);
    // The midtone is worked out before the new white is stored: it follows the new black and
    // gamma with the white the record held until now.
    params.midtone = MidtoneOnCommit(params.black, params.white, params.gamma);
    params.white = static_cast<std::int32_t>(update.white);

    params.edgeExtent = update.edgeExtent;
    params.edgeStrength = static_cast<std::int32_t>(update.edgeStrength);
    params.edDensity = static_cast<std::int32_t>(update.density);
    params.noiseGain = static_cast<std::int32_t>(update.noiseGain);
    params.screenWeight = update.screenWeight;
    params.thresholdLevel = update.threshold;
    params.powerPercent = static_cast<float>(update.power);
    params.speedPercent = static_cast<float>(update.speed);
    params.machineDpi = static_cast<float>(update.machineDpi);

    params.grayscaleEnabled = update.grayscaleEnabled ? 1 : 0;
    params.edgesEnabled = update.edgesEnabled ? 1 : 0;
    params.screenEnabled = update.screenEnabled ? 1 : 0;
    params.thresholdEnabled = update.thresholdEnabled ? 1 : 0;
    params.mirrorEnabled = update.mirrorEnabled ? 1 : 0;
    params.simulationEnabled = update.simulationEnabled ? 1 : 0;
    const std::int32_t polarity = update.reversePolarity ? 1 : 0;
    const bool polarityChanged = polarity != params.polarity;
    params.polarity = polarity;
    return polarityChanged;
}

ParameterUpdate UpdateFromParameters(const ProcessParameters& params) {
    ParameterUpdate u;
    u.grayscaleEnabled = params.grayscaleEnabled != 0;
    u.edgesEnabled = params.edgesEnabled != 0;
    u.screenEnabled = params.screenEnabled != 0;
    u.thresholdEnabled = params.thresholdEnabled != 0;
    u.reversePolarity = params.polarity == 1;
    u.mirrorEnabled = params.mirrorEnabled != 0;
    u.simulationEnabled = params.simulationEnabled != 0;
    u.black = params.black;
    u.gamma = params.gamma;
    u.white = params.white;
    u.edgeExtent = params.edgeExtent % 2 == 0 ? params.edgeExtent + 1 : params.edgeExtent;
    u.edgeStrength = static_cast<float>(params.edgeStrength);
    u.density = static_cast<float>(params.edDensity);
    u.noiseGain = static_cast<float>(params.noiseGain);
    u.screenWeight = params.screenWeight;
    u.threshold = params.thresholdLevel;
    u.power = static_cast<std::int32_t>(params.powerPercent);
    u.speed = static_cast<std::int32_t>(params.speedPercent);
    u.machineDpi = params.machineDpi > 0.0f ? params.machineDpi : 300.0;
    return u;
}

}  // namespace halvorn
