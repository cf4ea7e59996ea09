#pragma once

#include <set>
#include <string>

#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/output_plan.h"
#include "cli/photo_report.h"
#include "session/core/session.h"

namespace halvorn::cli {

/// What one command has read and written so far (canonical paths).
struct RunState {
    std::set<std::string> inputs;
    std::set<std::string> written;
    /// The account of the photo being processed (--json), null without one: each written file
    /// and the time of each step go into it.
    PhotoReport* report = nullptr;
};

/// Warns when the simulation is to draw on the material's picture and the picture is missing or
/// no readable BMP (the simulation then runs on a neutral surface).
void WarnAboutMaterialPicture(const AppSettings& settings, const std::string& applicationFolder,
                              Console& console);

/// The program's message of a failed session operation: the text by number followed by its
/// detail; `fallback` when the operation failed without a message.
std::string ResultText(const SessionResult& result, const std::string& fallback);

/// The resolution warning on one short line (the window's dialog carries the full text):
/// "image 96 dpi (none stored in the file) vs machine 500 dpi; use --size, --dpi or --resize", the
/// parenthesis only when `storedInFile` is false.
std::string ResolutionWarningText(const ResolutionCheck& check, bool storedInFile);

/// Refuses the plan (each refused path reported under `subject`) when CheckOutputs finds a
/// problem.
bool AcceptOutputs(const OutputPlan& plan, bool force, const RunState& state, Console& console);

/// The end of every run, as "Final Process" and then "Save Images..." and "Export" would do
/// it: the resolution warning (only while the working showDpiMismatch is on), FinalProcess,
/// then every planned image that the run made (others are skipped with a warning), with the
/// flips asked for or, without any, horizontally when mirrorEnabled is on and neverMirror off;
/// then the parameter file, then the report. Failures are reported under `subject`; false when any
/// happened.
bool FinishAndWrite(Session& session, const OutputPlan& plan, const CliOptions& options,
                    const std::string& subject, RunState& state, Console& console);

/// Makes the --out folder (with its parents) when it is missing; false, reported, when it
/// cannot be made.
bool PrepareOutFolder(const CliOptions& options, Console& console);

/// Connects the session's progress to the console's bar.
/// The in-memory images a run needs: none but the grayscale before the final process, and
/// afterwards the simulation of the engraved file only when the simulated image is asked for;
/// the original as shown only when it is written.
PreviewDemand DemandOf(const CliOptions& options);

void ShowProgress(Session& session, Console& console);

}  // namespace halvorn::cli
