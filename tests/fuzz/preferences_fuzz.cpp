// The preferences file.
#include "documents/preferences_file.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    AppSettings settings;
    ReadPreferences(fuzz::WriteInputFile({data, size}, ".bin"), settings);
    return 0;
}
