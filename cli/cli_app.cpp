#include "cli/cli_app.h"

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/help_text.h"
#include "engine/parallel.h"

#ifndef HALVORN_VERSION
#define HALVORN_VERSION "unknown"
#endif

namespace halvorn::cli {

int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
           bool errIsTerminal) {
    const ParseOutcome parsed = ParseArguments(arguments);
    if (!parsed.ok) {
        err << "halvorn-cli: " << parsed.error << '\n' << UsageHint();
        return 2;
    }
    const CliOptions& o = parsed.options;
    SetEngineThreads(o.threads.value_or(0));
    const bool quiet = o.progress == ProgressMode::Quiet;
    const bool bar =
        o.progress == ProgressMode::On || (o.progress == ProgressMode::Auto && errIsTerminal);
    Console console(out, err, quiet, bar);
    switch (o.command) {
        case Command::Help:
            out << HelpText();
            return 0;
        case Command::Version:
            out << "halvorn-cli " << HALVORN_VERSION << '\n';
            return 0;
        case Command::Process:
            return RunProcess(o, console);
        case Command::Session:
            return RunSessionFile(o, console);
        case Command::ParamsShow:
            return RunParamsShow(o, console);
        case Command::Materials:
            return RunMaterials(o, console);
        case Command::Machines:
            return RunMachines(o, console);
    }
    return 2;
}

}  // namespace halvorn::cli
