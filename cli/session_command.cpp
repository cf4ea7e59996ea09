#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include <pugixml.hpp>

#include "cli/commands.h"
#include "cli/photo_report.h"
#include "cli/program_start.h"
#include "cli/result_writer.h"
#include "documents/message_value.h"
#include "session/core/parameter_panel_logic.h"

namespace halvorn::cli {

namespace {

/// A session document (root HALVORN-SESSION) or a session file of an older version (one of
/// their binary markers), which loading refuses with its own message.
bool LooksLikeSessionFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string start(9, '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(in.gcount()));
    for (const char* marker : {"HVS3.10XX", "HVS3.02XX", "HVS3.01XX", "HV3.00   "}) {
        if (start == marker)
            return true;
    }
    pugi::xml_document document;
    if (!document.load_file(path.c_str()))
        return false;
    return std::string_view(document.document_element().name()) == "HALVORN-SESSION";
}

}  // namespace

int RunSessionFile(const CliOptions& o, Console& console) {
    const std::string& file = o.inputs.front();
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        console.Error(file,
                      std::filesystem::exists(file, error) ? "is not a file" : "no such file");
        return 1;
    }
    if (!LooksLikeSessionFile(file)) {
        console.Error(file, "is not a session file (.hvs)");
        return 1;
    }
    StartedProgram program;
    if (!StartProgram(program, console))
        return 1;
    if (!PrepareOutFolder(o, console))
        return 1;

    Session session(program.settings, program.folders.applicationFolder);
    session.SetSurfaceSeed(o.seed);
    session.SetPreviewDemand(DemandOf(o));
    ShowProgress(session, console);
    console.Progress().Start(std::filesystem::path(file).filename().string() + ": loading");
    console.Progress().Phase(0, 30);
    // --verbose: the steps of the run with their times.
    std::optional<PhotoReport> report;
    if (o.verbose) {
        report.emplace(file);
        report->Start();
    }
    const SessionResult loaded =
        session.LoadSession(file, program.MachineLibrary(), program.MaterialLibrary());
    if (report)
        EndStep(*report, console, "load");
    if (!loaded) {
        console.Error(file, ResultText(loaded, "cannot be read"));
        return 1;
    }
    ReloadThroughPanel(session);
    if (!session.HasImage()) {
        // A stored photograph that cannot be read comes back as the load's message.
        console.Error(file, loaded.message.text == texts::kCannotReadImage
                                ? loaded.message.detail + " cannot be read as an image"
                                : std::string("the session's photograph is missing"));
        return 1;
    }
    WarnAboutMaterialPicture(session.WorkingSettings(), program.folders.applicationFolder, console);
    RunState state;
    state.report = report ? &*report : nullptr;
    state.inputs.insert(CanonicalPath(file));
    state.inputs.insert(CanonicalPath(session.ImagePath()));
    const OutputPlan plan = PlanOutputs(o, session.ImagePath(), session.WorkingSettings());
    if (!AcceptOutputs(plan, o.force, state, console))
        return 1;
    return FinishAndWrite(session, plan, o, file, state, console) ? 0 : 1;
}

}  // namespace halvorn::cli
