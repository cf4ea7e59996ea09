#include "cli/cli_app.h"

#include <filesystem>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/field_ranges.h"
#include "cli/help_text.h"
#include "engine/parallel.h"
#include "session/core/session_result.h"
#include "session/core/session_text.h"

#include "documents/xml_document.h"

// The project's version (CMakeLists.txt) is the one the documents carry.
static_assert(std::string_view(HALVORN_VERSION) == halvorn::kDocumentVersion,
              "the project version and the documents' version differ");

namespace halvorn::cli {

int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
           bool errIsTerminal, int columns) {
    // The calibration's commands read their own options.
    if (!arguments.empty() && (arguments[0] == "card" || arguments[0] == "calibrate")) {
        Console console(out, err, false, false, columns);
        return arguments[0] == "card" ? RunCardCommand(arguments, console)
                                      : RunCalibrateCommand(arguments, console);
    }
    const ParseOutcome parsed = ParseArguments(arguments);
    if (!parsed.ok) {
        // A photo or session file that does not exist is the first thing to hear about.
        bool missing = false;
        if (parsed.options.command == Command::Process ||
            parsed.options.command == Command::Session ||
            parsed.options.command == Command::Advise) {
            for (const std::string& input : parsed.options.inputs) {
                std::error_code error;
                if (input != "-" && !std::filesystem::exists(input, error)) {
                    err << "halvorn-cli: " << input << ": no such file\n";
                    missing = true;
                }
            }
        }
        if (missing)
            return 1;
        err << "halvorn-cli: " << parsed.error << '\n' << UsageHint();
        return 2;
    }
    const CliOptions& o = parsed.options;
    SetEngineThreads(o.threads.value_or(0));
    const bool quiet = o.progress == ProgressMode::Quiet;
    const bool bar =
        o.progress == ProgressMode::On || (o.progress == ProgressMode::Auto && errIsTerminal);
    Console console(out, err, quiet, bar, columns);
    console.SetVerbose(o.verbose);
    for (const auto& path : o.imagePaths) {
        if (path && *path == "-")
            console.ResultsToErrorStream();
    }
    if (o.gcodePath == std::string("-"))
        console.ResultsToErrorStream();
    switch (o.command) {
        case Command::Help:
            out << HelpText();
            return 0;
        case Command::Version:
            out << "halvorn-cli " << HALVORN_VERSION << '\n';
            return 0;
        case Command::Process:
        case Command::Session:
            // Memory that runs out outside a photo's own steps ends the run with the same
            // message as inside them.
            try {
                return o.command == Command::Process ? RunProcess(o, console)
                                                     : RunSessionFile(o, console);
            } catch (const std::bad_alloc&) {
                console.Error({}, SessionText(texts::kOutOfMemory));
                return 1;
            }
        case Command::ParamsShow:
            return RunParamsShow(o, console);
        case Command::ParamsFields:
            out << FieldsText();
            return 0;
        case Command::Materials:
            return RunMaterials(o, console);
        case Command::Machines:
            return RunMachines(o, console);
        case Command::Advise:
            return RunAdvise(o, console);
    }
    return 2;
}

}  // namespace halvorn::cli
