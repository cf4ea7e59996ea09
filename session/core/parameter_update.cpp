#include "session/core/parameter_update.h"

#include "session/core/parameter_panel_logic.h"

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
    return ReloadUpdate(params);
}

}  // namespace halvorn
