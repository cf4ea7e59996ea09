// Parameter files in both forms (XML and the four legacy binary markers).
#include "documents/parameter_file.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    ProcessParameters params;
    ReadParameterFile(fuzz::WriteInputFile({data, size}, ".hvp"), params);
    return 0;
}
