// XML parsing and writing: whatever parses serialises, and the writer only writes what parses
// again.
#include <cstdlib>
#include <filesystem>

#include "documents/xml_file.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    const auto doc = ParseXml({data, size});
    if (!doc)
        return 0;
    (void)SerialiseXml(*doc);
    const std::string path = fuzz::ScratchFolder() + "written.xml";
    std::filesystem::remove(path);
    if (WriteXmlFile(*doc, path) && !LoadXmlFile(path))
        std::abort();  // the program must read back every document it writes
    return 0;
}
