#include <filesystem>

#include "cli/commands.h"
#include "cli/program_start.h"
#include "cli/result_writer.h"

namespace halvorn::cli {

int RunSessionFile(const CliOptions& o, Console& console) {
    const std::string& file = o.inputs.front();
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        console.Error(file,
                      std::filesystem::exists(file, error) ? "is not a file" : "no such file");
        return 1;
    }
    StartedProgram program;
    if (!StartProgram(program, console))
        return 1;
    TempFolderCleaner cleaner(program.settings);
    if (!PrepareOutFolder(o, console))
        return 1;

    Session session(program.settings, program.folders.applicationFolder);
    session.SetSurfaceSeed(o.seed);
    session.SetPreviewDemand(DemandOf(o));
    ShowProgress(session, console);
    console.Progress().Start(std::filesystem::path(file).filename().string() + ": loading");
    const SessionResult loaded =
        session.LoadSession(file, program.MachineLibrary(), program.MaterialLibrary());
    if (!loaded) {
        console.Error(file, ResultText(loaded, "cannot be read"));
        return 1;
    }
    if (!session.HasImage()) {
        console.Error(file, session.ImagePath().empty()
                                ? "the session's photograph is missing"
                                : session.ImagePath() + " cannot be read as an image");
        return 1;
    }
    RunState state;
    state.inputs.insert(CanonicalPath(file));
    state.inputs.insert(CanonicalPath(session.ImagePath()));
    const OutputPlan plan = PlanOutputs(o, session.ImagePath(), session.WorkingSettings());
    if (!AcceptOutputs(plan, o.force, state, console))
        return 1;
    return FinishAndWrite(session, plan, o, file, state, console) ? 0 : 1;
}

}  // namespace halvorn::cli
