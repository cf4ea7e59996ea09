// The command line's option parser and its field setter. Arguments are the input split at
// line feeds.
#include "cli/cli_options.h"
#include "cli/field_assignment.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    using namespace halvorn::cli;
    const std::string_view text = fuzz::AsText({data, size});
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start <= text.size() && arguments.size() < 64) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        arguments.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    (void)ParseArguments(arguments);
    for (const std::string& argument : arguments) {
        FieldAssignment assignment;
        if (ParseAssignment(argument, assignment).ok) {
            ProcessParameters params;
            (void)ApplyAssignment(assignment, params);
        }
    }
    return 0;
}
