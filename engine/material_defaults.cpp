#include "engine/material_defaults.h"

#include <cmath>

#include "engine/auto_levels.h"

namespace halvorn {

namespace {

float DarknessTarget(const ProcessParameters& p, float power, float speed) {
    const float e = Energy(power, p.laserWatts, p.maxSpeed, speed);
    return (p.machineDpi / p.imageDpiX) * e * MaterialResponse(p, e).darkness;
}

/// One matching step: with r = (speed / power) × t / a, either speed goes to 100 and power
/// scales by a / t, or power goes to 100 and speed becomes 100 r.
void MatchStep(float& power, float& speed, float t, float a) {
    const float r = (speed * 0.01f) / (power * 0.01f) * t / a;
    if (r > 1.0f) {
        power = 100.0f * (power * 0.01f) / (speed * 0.01f) * a / t;
        speed = 100.0f;
    } else {
        power = 100.0f;
        speed = 100.0f * r;
    }
}

}  // namespace

void MatchPowerAndSpeed(ProcessParameters& params) {
    const float e0 =
        Energy(params.powerPercent, params.laserWatts, params.maxSpeed, params.speedPercent);
    const float a =
        e0 * MaterialResponse(params, e0).darkness * (params.machineDpi / params.imageDpiX);
    if (!(e0 > 0.0f) || !(a > 0.0f) || !std::isfinite(e0) || !std::isfinite(a))
        return;

    float h = a;
    float power = params.powerPercent;
    float speed = params.speedPercent;
    MatchStep(power, speed, h, a);
    for (int i = 0; i < 10; ++i) {
        if (!std::isfinite(power) || !std::isfinite(speed) || !(power > 0.0f) || !(speed > 0.0f)) {
            return;
        }
        const float t = DarknessTarget(params, power, speed);
        if (!std::isfinite(t) || !(t > 0.0f))
            return;
        MatchStep(power, speed, t, a);
        if (std::fabs(t - h) / t < 0.00005f)
            break;
        h = t;
    }
    if (!std::isfinite(power) || !std::isfinite(speed))
        return;
    params.powerPercent = power;
    params.speedPercent = speed;
}

void ApplyMaterialDefaults(ProcessParameters& params,
                           const std::optional<ProcessParameters>& material, bool takeGamma,
                           const MachineValues& machine, const Histogram& histogram) {
    const float gamma = params.gamma;
    const float machineDpi = params.machineDpi;
    const float imageDpiX = params.imageDpiX;
    if (material)
        params = *material;
    if (!takeGamma)
        params.gamma = gamma;
    params.machineDpi = machineDpi;
    params.imageDpiX = imageDpiX;

    params.spotSize = machine.spotSize;
    params.maxSpeed = machine.maxSpeed;
    params.laserWatts = machine.watts;
    params.turnTime = machine.turnTime;

    MatchPowerAndSpeed(params);

    const Levels levels = AutoLevels(histogram, 0.01f, 0.99f);
    params.black = levels.black;
    params.white = levels.white;
    params.midtone = MidtoneAfterDefaults(levels.black, levels.white, params.gamma);
}

}  // namespace halvorn
