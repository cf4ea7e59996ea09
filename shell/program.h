#pragma once

namespace halvorn {

/// The desktop program from its entry point to its exit code: --help and --version (printed,
/// 0, no window), the single-instance rule (a later start in the same desktop session with the
/// same data folder hands its file argument to the running frame and ends with 0), the
/// start-up sequence and its warnings, the frame, the file named on the command line in a
/// second session, and the event loop. 1 when the program cannot start (missing libraries,
/// after their message); 0 after a termination signal, once the sessions are closed.
int RunProgram(int argc, char** argv);

}  // namespace halvorn
