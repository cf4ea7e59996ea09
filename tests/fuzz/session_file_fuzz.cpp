// Session files.
#include "documents/session_file.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    SessionFileContent content;
    ReadSessionFile(fuzz::WriteInputFile({data, size}, ".hvs"), content);
    return 0;
}
