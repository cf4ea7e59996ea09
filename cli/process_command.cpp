#include <filesystem>

#include "cli/commands.h"
#include "cli/program_start.h"
#include "cli/result_writer.h"
#include "documents/machine_library.h"
#include "documents/material_library.h"
#include "documents/parameter_file.h"
#include "session/core/background_removal.h"
#include "session/core/session_text.h"

namespace halvorn::cli {

namespace {

/// --material [--material-type]: a working entry of the user library, taken as the start-up
/// takes the current material (its record becomes the parameters).
bool ChooseMaterial(const CliOptions& o, const StartedProgram& program, AppSettings& settings,
                    Console& console) {
    if (!o.material)
        return true;
    for (const MaterialRecord& m :
         ListMaterials(program.MaterialLibrary(), MaterialFilter::Working)) {
        if (m.name == *o.material && (!o.materialType || m.type == *o.materialType)) {
            settings.material = m;
            MaterialParameters(m, settings.params);
            settings.params.machineDpi = static_cast<float>(settings.model.dpi);
            return true;
        }
    }
    const std::string what =
        "'" + *o.material + "'" + (o.materialType ? " of type '" + *o.materialType + "'" : "");
    console.Error("--material", what + " is no material of " + program.MaterialLibrary() +
                                    " (halvorn-cli materials lists them)");
    return false;
}

/// --machine --model: the make's working model of that name, else its shipped one.
bool ChooseMachine(const CliOptions& o, const StartedProgram& program, AppSettings& settings,
                   Console& console) {
    if (!o.machineMake)
        return true;
    MachineModel model;
    const std::string library = program.MachineLibrary();
    if (FindMachineModel(library, *o.machineMake, false, *o.machineModel, model) ||
        FindMachineModel(library, *o.machineMake, true, *o.machineModel, model)) {
        settings.machineName = *o.machineMake;
        settings.model = model;
        settings.params.machineDpi = static_cast<float>(model.dpi);
        return true;
    }
    console.Error("--machine", "'" + *o.machineMake + "' with the model '" + *o.machineModel +
                                   "' is not in " + library + " (halvorn-cli machines lists them)");
    return false;
}

/// The steps after opening, in order: --resize, --params, --dpi, --set.
bool AdjustSession(Session& session, const std::string& subject, const CliOptions& o,
                   Console& console) {
    if (o.resize) {
        const float dpi = o.dpi.value_or(session.WorkingSettings().params.imageDpiX);
        const SessionResult resampled = session.Resample(o.resize->width, o.resize->height, dpi);
        if (!resampled) {
            console.Error(subject, ResultText(resampled, "could not be resampled"));
            return false;
        }
    }
    if (o.paramsFile) {
        const SessionResult imported = session.ImportParameters(*o.paramsFile);
        if (!imported) {
            console.Error(*o.paramsFile, ResultText(imported, "could not be read"));
            return false;
        }
    }
    ProcessParameters& params = session.MutableWorkingSettings().params;
    const int polarity = params.polarity;
    if (o.dpi) {
        params.imageDpiX = *o.dpi;
        params.imageDpiY = *o.dpi;
    }
    for (const FieldAssignment& assignment : o.assignments) {
        // Checked when the options were read; a failure here would be a programmer error.
        if (const FieldResult set = ApplyAssignment(assignment, params); !set.ok) {
            console.Error("--set", set.error);
            return false;
        }
    }
    if (params.polarity != polarity)
        session.RebuildBaseGray(params.polarity);
    if (o.dpi || !o.assignments.empty())
        session.RegeneratePreviews();
    return true;
}

bool ProcessPhoto(const std::string& photo, const AppSettings& settings,
                  const StartedProgram& program, const CliOptions& o, RunState& state,
                  Console& console) {
    std::error_code error;
    const std::string path = std::filesystem::absolute(photo, error).lexically_normal().string();
    if (!std::filesystem::is_regular_file(path, error)) {
        console.Error(photo,
                      std::filesystem::exists(path, error) ? "is not a file" : "no such file");
        return false;
    }
    const OutputPlan plan = PlanOutputs(o, path, settings);
    if (!AcceptOutputs(plan, o.force, state, console))
        return false;

    Session session(settings, program.folders.applicationFolder);
    session.SetSurfaceSeed(o.seed);
    session.SetPreviewDemand(DemandOf(o));
    ShowProgress(session, console);
    console.Progress().Start(std::filesystem::path(path).filename().string() + ": opening");
    OpenOptions open;
    open.materialDefaults = o.materialDefaults;
    open.autoLevels = o.autoLevels;
    if (const SessionResult opened = session.OpenImage(path, OpenMode::Fresh, open); !opened) {
        console.Error(photo, ResultText(opened, "cannot be read as an image"));
        return false;
    }
    if (o.removeBackground) {
        const BackgroundRemovalFiles files = DefaultBackgroundRemovalFiles(session.AppFolder());
        const SessionResult removed = session.RemoveBackground(files.model, files.runtime);
        if (!removed) {
            console.Error(photo, ResultText(removed, "the background could not be removed"));
            return false;
        }
    }
    if (!AdjustSession(session, photo, o, console))
        return false;
    return FinishAndWrite(session, plan, o, photo, state, console);
}

}  // namespace

int RunProcess(const CliOptions& o, Console& console) {
    StartedProgram program;
    if (!StartProgram(program, console))
        return 1;
    TempFolderCleaner cleaner(program.settings);

    AppSettings settings = program.settings;
    if (!ChooseMaterial(o, program, settings, console) ||
        !ChooseMachine(o, program, settings, console)) {
        return 2;
    }
    RunState state;
    for (const std::string& photo : o.inputs)
        state.inputs.insert(CanonicalPath(photo));
    if (o.paramsFile) {
        state.inputs.insert(CanonicalPath(*o.paramsFile));
        ProcessParameters check;
        if (!ReadParameterFile(*o.paramsFile, check)) {
            console.Error(*o.paramsFile, SessionText(texts::kParameterReadFailed));
            return 1;
        }
    }
    if (!PrepareOutFolder(o, console))
        return 1;

    bool ok = true;
    for (const std::string& photo : o.inputs) {
        if (!ProcessPhoto(photo, settings, program, o, state, console))
            ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace halvorn::cli
