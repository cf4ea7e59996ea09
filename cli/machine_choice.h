#pragma once

#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/program_start.h"

namespace halvorn::cli {

/// --machine --model: the make's working model of that name in the user library, else its
/// shipped one, becomes the machine of `settings` (machineDpi := its resolution). Nothing to do
/// without --machine; false, reported, when the library has no such model.
bool ChooseMachine(const CliOptions& options, const StartedProgram& program, AppSettings& settings,
                   Console& console);

}  // namespace halvorn::cli
