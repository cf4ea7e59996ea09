#include <filesystem>

#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/program_start.h"
#include "cli/record_output.h"
#include "documents/machine_library.h"
#include "documents/material_library.h"
#include "documents/parameter_file.h"
#include "session/core/session_result.h"
#include "session/core/session_text.h"

namespace halvorn::cli {

int RunParamsShow(const CliOptions& o, Console& console) {
    const std::string& file = o.inputs.front();
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        console.Error(file,
                      std::filesystem::exists(file, error) ? "is not a file" : "no such file");
        return 1;
    }
    ProcessParameters params;
    if (!ReadParameterFile(file, params)) {
        console.Error(file, SessionText(texts::kParameterReadFailed));
        return 1;
    }
    if (o.json) {
        JsonWriter json;
        WriteParametersJson(json, params);
        console.Out() << json.Text();
    } else {
        console.Out() << ParametersText(params);
    }
    return 0;
}

int RunMaterials(const CliOptions& o, Console& console) {
    StartedProgram program;
    if (!StartProgram(program, console))
        return 1;
    const std::vector<MaterialRecord> materials =
        ListMaterials(program.MaterialLibrary(),
                      o.defaultsOnly ? MaterialFilter::Defaults : MaterialFilter::Working);
    if (o.json) {
        JsonWriter json;
        json.BeginArray();
        for (const MaterialRecord& m : materials)
            WriteMaterialJson(json, m);
        json.EndArray();
        console.Out() << json.Text();
    } else {
        console.Out() << MaterialsText(materials);
    }
    return 0;
}

int RunMachines(const CliOptions& o, Console& console) {
    StartedProgram program;
    if (!StartProgram(program, console))
        return 1;
    const std::vector<MachineRecord> machines = ListMachines(program.MachineLibrary());
    if (o.json) {
        JsonWriter json;
        json.BeginArray();
        for (const MachineRecord& m : machines)
            WriteMachineJson(json, m);
        json.EndArray();
        console.Out() << json.Text();
    } else {
        console.Out() << MachinesText(machines);
    }
    return 0;
}

}  // namespace halvorn::cli
