#pragma once

namespace halvorn {

/// The desktop program from its entry point to its exit code: the single-instance rule (a
/// later start hands its file argument to the running frame and ends with 0), the start-up
/// sequence, the frame, the file named on the command line in a second session, and the event
/// loop. 1 when the program cannot start (missing libraries, after their message).
int RunProgram(int argc, char** argv);

}  // namespace halvorn
