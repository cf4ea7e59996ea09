// HEIF (HEIC, AVIF) decoding through the imaging layer, from bytes in memory: the box walk,
// the Exif orientation, libheif and the 2 GB rule. Inputs that are no HEIF file go elsewhere
// (image_decode), so that the fuzzer stays on this reader.
#include "engine/imaging/heif_reader.h"
#include "engine/imaging/imaging.h"
#include "tests/fuzz/fuzz_input.h"

// The AV1 decoder libheif hands damaged AVIF data to keeps a small block when it gives up
// (libheif 1.15 with dav1d 1.0); nothing of ours is involved, and it is not a finding here.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdav1d.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    const std::span<const std::uint8_t> bytes(data, size);
    if (SniffHeif(bytes) == HeifBrand::None)
        return 0;
    DecodedImage image;
    if (DecodeImageBytes(bytes, PixelLayout::Bgra32, image)) {
        PixelBuffer gray;
        (void)ConvertPixels(image.View(), PixelLayout::Gray8, gray);
    }
    return 0;
}
