#pragma once

#include "cli/cli_options.h"
#include "cli/console.h"
#include "documents/app_settings.h"

#include <string>
#include <vector>

namespace halvorn::cli {

// The commands; each returns the exit status (0 success, 1 a photo or file failed, 2 a value
// that names nothing: an unknown material or machine).

/// process PHOTO...: for each photo a fresh session as the window would have it, opened,
/// resampled, given the parameter file, the resolution and the --set values, final processed
/// and written. A failed photo is reported and the next one processed.
int RunProcess(const CliOptions& options, Console& console);

/// session FILE.hvs: the session loaded as the window loads it, final processed and written.
int RunSessionFile(const CliOptions& options, Console& console);

/// params show FILE: the record of a parameter, session or preferences file.
int RunParamsShow(const CliOptions& options, Console& console);

/// materials: the working entries of the user material library, or its default ones.
int RunMaterials(const CliOptions& options, Console& console);

/// machines: every make and model of the user machine library.
int RunMachines(const CliOptions& options, Console& console);

/// advise PHOTO: the engraving advice for the photo on the machine (--machine --model) at the
/// size of --size, as text or --json; nothing is processed.
int RunAdvise(const CliOptions& options, Console& console);

/// card and calibrate (calibration_commands.cpp): their own options, after the command word.
int RunCardCommand(const std::vector<std::string>& arguments, Console& console);
int RunCalibrateCommand(const std::vector<std::string>& arguments, Console& console);

struct StartedProgram;
/// --material [--material-type]: a working entry of the user library, taken as the start-up
/// takes the current material (its record becomes the parameters). False, reported, when the
/// library has no such material.
bool ChooseMaterial(const CliOptions& options, const StartedProgram& program, AppSettings& settings,
                    Console& console);

}  // namespace halvorn::cli

namespace halvorn::cli {

/// Levenshtein distance of `a` and `b`, letters compared without case.
std::size_t EditDistance(const std::string& a, const std::string& b);

/// The `count` names nearest to `wanted` by EditDistance, nearest first (ties by name).
std::vector<std::string> ClosestNames(const std::string& wanted, std::vector<std::string> names,
                                      std::size_t count);

}  // namespace halvorn::cli
