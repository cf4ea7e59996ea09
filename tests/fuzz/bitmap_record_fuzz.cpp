// Bitmap files: LoadFile, the header checks and the row stream, and the file histogram.
#include "engine/bitmap_record.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    const std::string path = fuzz::WriteInputFile({data, size}, ".bmp");
    {
        BitmapRecord record;
        record.path = path;
        if (record.LoadFile() && record.ExpandToGray8())
            (void)record.Serialise();
    }
    {
        BitmapRecord record;
        record.path = path;
        if (record.OpenStream() && record.ReadHeader() && record.Height() > 0 &&
            record.stride > 0 && record.stride <= (1u << 20)) {
            std::vector<std::uint8_t> row(record.stride);
            const int rows = std::min(record.Height(), 64);
            for (int r = 0; r < rows; ++r)
                record.ReadRow(r, row.data());
        }
        record.CloseStream();
    }
    std::uint32_t counts[256];
    FileHistogram(path, counts);
    return 0;
}
