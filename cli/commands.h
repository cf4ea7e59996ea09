#pragma once

#include "cli/cli_options.h"
#include "cli/console.h"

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

}  // namespace halvorn::cli
