// Material libraries: listing, finding and updating in place.
#include "documents/material_library.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    const std::string path = fuzz::WriteInputFile({data, size}, ".mtl");
    (void)ListMaterials(path, MaterialFilter::Defaults);
    const auto working = ListMaterials(path, MaterialFilter::Working);
    if (working.empty())
        return 0;
    MaterialRecord found;
    if (FindMaterial(path, working.front().name, false, found)) {
        ProcessParameters params;
        MaterialParameters(found, params);
        found.colour = "B:0.5 C:-0.25";
        UpdateMaterial(path, found);
        (void)ListMaterials(path, MaterialFilter::All);
    }
    return 0;
}
