// Surface files: the noise pattern and the material pictures, as the simulation loads them.
#include "engine/noise_pattern.h"
#include "engine/surface_texture.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    const std::string path = fuzz::WriteInputFile({data, size}, ".bmp");
    (void)LoadNoisePattern(path);
    if (const auto surface = LoadMaterialSurface(path))
        (void)AverageSurfaceColour(*surface);
    return 0;
}
