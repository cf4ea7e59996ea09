// Image decoding through the imaging layer, from bytes in memory, with the 2 GB rule.
#include "engine/imaging/imaging.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    DecodedImage image;
    if (DecodeImageBytes({data, size}, PixelLayout::Bgra32, image)) {
        PixelBuffer gray;
        (void)ConvertPixels(image.View(), PixelLayout::Gray8, gray);
    }
    return 0;
}
