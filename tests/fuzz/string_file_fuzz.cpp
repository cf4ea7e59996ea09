// String-table files: what parses formats, and the formatted table parses to the same texts.
#include <cstdlib>

#include "documents/localisation/string_file.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    const StringFileResult parsed = ParseStringFile(fuzz::AsText({data, size}));
    if (!parsed.ok)
        return 0;
    const std::string formatted = FormatStringFile(parsed.table, "");
    const StringFileResult again = ParseStringFile(formatted);
    if (!again.ok || again.table != parsed.table)
        std::abort();
    return 0;
}
