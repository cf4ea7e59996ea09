#pragma once

#include <string>
#include <string_view>

#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/result_writer.h"
#include "gcode/gcode_writer.h"
#include "session/core/session.h"

namespace halvorn::cli {

// The G-code output of process and session: --gcode FILE and --gcode-set KEY=VALUE.

/// --gcode: a file name, or "-" for the standard output.
std::string ParseGcodePath(CliOptions& options, std::string_view value);

/// --gcode-set: "KEY=VALUE" with a key of the G-code settings and a value it takes (checked on
/// the default settings; kept in order, the last of a key wins).
std::string ParseGcodeSet(CliOptions& options, std::string_view value);

/// The combinations of the G-code options the option table cannot see one at a time; empty
/// when they fit.
std::string CheckGcodeCombinations(const CliOptions& options);

/// The result line's account of a program: "job about 3 min 07 s, burns 101.6 x 76.2 mm, head
/// 106.6 x 76.2 mm, 1.23 MB, 0.51 MB per megapixel".
std::string EstimateText(const GcodeEstimate& estimate);

/// --gcode: the G-code settings of the session's machine from the user's settings file (a
/// warning, and the defaults, when the file or a value of it is damaged) with the --gcode-set
/// values over them, then the program of the session's engraved file with the flips of the
/// saved images, to `path` (replaced only when complete) or the standard output ("-"). Reports
/// "wrote PATH (G-code: ...)" with the estimate; false, reported, on failure.
bool WriteGcodeOutput(const Session& session, const std::string& path, const CliOptions& options,
                      bool flipHorizontal, bool flipVertical, RunState& state, Console& console);

}  // namespace halvorn::cli
