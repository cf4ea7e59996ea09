#pragma once

#include <optional>

#include "engine/histogram.h"
#include "engine/process_parameters.h"

namespace halvorn {

/// The session machine's physical values copied into a record with the material defaults.
struct MachineValues {
    float spotSize = 0.0f;  ///< inches
    float maxSpeed = 0.0f;  ///< inches per second
    float watts = 0.0f;
    float turnTime = 0.0f;  ///< seconds
};

/// Drives the faster of power and speed to 100 % while keeping the darkness of the record's
/// power and speed on its machine (single precision, at most 10 refinements). When the
/// starting energy or darkness is not positive, or the iteration leaves the finite numbers,
/// power and speed stay as they were.
void MatchPowerAndSpeed(ProcessParameters& params);

/// Copies the material's recommended record over `params` (nothing when `material` is empty:
/// its stored record did not decode to 463 bytes), keeps gamma unless takeGamma, always keeps
/// machineDpi and imageDpiX, copies the machine values, matches power and speed, and sets
/// black, white and midtone from automatic levels on `histogram` (as it stands).
void ApplyMaterialDefaults(ProcessParameters& params,
                           const std::optional<ProcessParameters>& material, bool takeGamma,
                           const MachineValues& machine, const Histogram& histogram);

}  // namespace halvorn
