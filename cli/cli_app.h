#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace halvorn::cli {

/// The whole program: reads the arguments (without the program name), runs the command and
/// returns the exit status: 0 success, 1 a photo or file failed, 2 a usage error. Results go
/// to `out`, messages and the progress bar to `err`; `errIsTerminal` turns the bar on by
/// default; `columns` is the terminal's width (0: unknown), which the bar never reaches.
int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
           bool errIsTerminal, int columns = 0);

}  // namespace halvorn::cli
