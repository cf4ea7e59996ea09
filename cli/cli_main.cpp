// halvorn-cli: the engraver without a window. Everything but the streams lives in
// halvorn_cli_core.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include <iostream>
#include <string>
#include <vector>

#include <QtGlobal>

#include "cli/cli_app.h"
#include "engine/memory_reuse.h"
#include "session/core/onnx_runtime.h"

namespace {

/// Qt and its image plug-ins report what they meet in a file ("libpng warning: ..."); the
/// program says in its own words what failed, with the path, so their lines are not printed.
void DropLibraryMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

/// Width of the terminal of the error stream, else $COLUMNS, else 0 (unknown).
int TerminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS"))
        return std::atoi(columns) > 0 ? std::atoi(columns) : 0;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    halvorn::KeepLargeBuffersForReuse();
    halvorn::onnx::KeepTelemetryOff();  // before any thread runs
    qInstallMessageHandler(DropLibraryMessage);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status = halvorn::cli::RunCli(arguments, std::cout, std::cerr,
                                            ::isatty(STDERR_FILENO) == 1, TerminalColumns());
    std::cout.flush();
    return status;
}
