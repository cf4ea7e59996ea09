// Image decoding through the imaging layer, from bytes in memory, with the 2 GB rule.
#include "engine/imaging/imaging.h"
#include "tests/fuzz/fuzz_input.h"

// Read by GCC's leak sanitizer when the corpus driver is built with it. Its scan of the
// threads' dynamic TLS crashes once the image plug-ins are loaded, so TLS is not scanned; what
// glib's slice allocator keeps only through TLS then shows as a leak and is suppressed.
// Clang's sanitizers (the libFuzzer build) scan TLS correctly and keep their defaults.
#if !defined(__clang__)
extern "C" const char* __lsan_default_options() {
    return "use_tls=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0.so\n";
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    DecodedImage image;
    if (DecodeImageBytes({data, size}, PixelLayout::Bgra32, image)) {
        PixelBuffer gray;
        (void)ConvertPixels(image.View(), PixelLayout::Gray8, gray);
    }
    return 0;
}
