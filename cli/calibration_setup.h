#pragma once

#include <string>

#include "calibration/calibration.h"
#include "documents/app_settings.h"
#include "engine/pipeline_settings.h"

namespace halvorn::cli {

/// The pipeline settings of the program's current choices, as a session builds them.
PipelineSettings ProgramPipelineSettings(const AppSettings& settings, const std::string& appFolder);

/// The current material of `settings` as the base of a calibration.
BaseMaterial CurrentBaseMaterial(const AppSettings& settings, const std::string& appFolder);

/// The settings a session has after opening a photo with these choices: the material's
/// defaults applied (gamma taken, the machine's values copied, power and speed matched).
void ApplyCurrentMaterial(AppSettings& settings);

}  // namespace halvorn::cli
