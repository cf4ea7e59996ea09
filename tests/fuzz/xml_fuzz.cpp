// XML parsing and writing: what parses serialises, and the serialised form parses again.
#include <cstdlib>

#include "documents/xml_file.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    const auto doc = ParseXml({data, size});
    if (!doc)
        return 0;
    const std::vector<std::uint8_t> written = SerialiseXml(*doc);
    if (!ParseXml(written))
        std::abort();  // the program must read back what it writes
    return 0;
}
