#include "engine/pipeline_input.h"

#include <cmath>
#include <cstring>

#include "engine/parallel.h"

namespace halvorn {

float SourceResolution(const ResolutionSource& source) {
    return source.dpiX > 0.0f ? std::trunc(source.dpiX) : 96.0f;
}

std::optional<BitmapRecord> MakeGrayRecord(const ResolutionSource& source,
                                           std::span<const std::uint8_t> gray) {
    const int width = source.width;
    const int height = source.height;
    if (gray.empty() || width <= 0 || height <= 0)
        return std::nullopt;
    if (gray.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return std::nullopt;
    const float dpi = SourceResolution(source);
    BitmapRecord record;
    if (!record.Init(width, height, 8, dpi, dpi) || !record.AllocatePixels())
        return std::nullopt;
    ForEachBand(height, 1, [&](RowRange band) {
        for (int i = band.first; i < band.last; ++i) {
            std::memcpy(record.Row(height - 1 - i),
                        gray.data() + static_cast<std::size_t>(i) * width,
                        static_cast<std::size_t>(width));
        }
    });
    return record;
}

}  // namespace halvorn
