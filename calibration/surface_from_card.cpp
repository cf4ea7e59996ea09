#include "calibration/surface_from_card.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <numeric>

#include "engine/bitmap_record.h"
#include "engine/lab_colour.h"

namespace halvorn {

namespace {

/// i folded into 0..n − 1 by mirroring at both ends: 0 1 … n−1 n−1 … 1 0 0 1 …
int Mirror(int i, int n) {
    const int period = 2 * n;
    const int m = i % period;
    return m < n ? m : period - 1 - m;
}

}  // namespace

SurfaceTexture SurfaceFromCard(const PhotoMeasurement& measurement, const CardLayout& layout) {
    const CardPatch* white = layout.WhiteReference();
    const CardRect area = MeasuredArea(white->rect, measurement.grid);
    const int grid = measurement.grid;
    const int w = std::max(1, area.width * grid);
    const int h = std::max(1, area.height * grid);
    std::vector<std::array<float, 3>> colours(static_cast<std::size_t>(kTextureSize) *
                                              kTextureSize);
    std::vector<double> luminance(colours.size());
    for (int y = 0; y < kTextureSize; ++y) {
        const int cy = std::min(measurement.card.height - 1, area.y + Mirror(y, h) / grid);
        for (int x = 0; x < kTextureSize; ++x) {
            const int cx = std::min(measurement.card.width - 1, area.x + Mirror(x, w) / grid);
            const float* p = measurement.card.Pixel(cx, cy);
            const std::size_t i = static_cast<std::size_t>(y) * kTextureSize + x;
            colours[i] = {p[0], p[1], p[2]};
            luminance[i] = Luminance(LinearRgb{p[0], p[1], p[2]});
        }
    }
    std::vector<std::size_t> order(colours.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return luminance[a] < luminance[b]; });
    SurfaceTexture texture;
    const std::size_t group = order.size() / 256;
    for (std::size_t g = 0; g < 256; ++g) {
        double sum[3] = {0, 0, 0};
        for (std::size_t k = g * group; k < (g + 1) * group; ++k) {
            const std::size_t i = order[k];
            texture.indices[i] = static_cast<std::uint8_t>(g);
            for (int c = 0; c < 3; ++c)
                sum[c] += colours[i][static_cast<std::size_t>(c)];
        }
        const double n = static_cast<double>(group);
        texture.palette[g] =
            PaletteEntry{LinearToSrgbByte(sum[2] / n), LinearToSrgbByte(sum[1] / n),
                         LinearToSrgbByte(sum[0] / n), 0};
    }
    return texture;
}

std::vector<std::uint8_t> SurfacePictureBytes(const SurfaceTexture& texture, float dpi) {
    BitmapRecord record;
    record.Init(kTextureSize, kTextureSize, 8, dpi, dpi);
    record.AllocatePixels();
    record.palette = texture.palette;
    for (int r = 0; r < kTextureSize; ++r)
        std::copy_n(texture.Row(r), kTextureSize, record.Row(r));
    return record.Serialise();
}

AdjustedPictureFile WriteTemporarySurface(const SurfaceTexture& texture,
                                          const std::string& folder) {
    const std::vector<std::uint8_t> bytes = SurfacePictureBytes(texture, 254.0f);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string path = folder + NewAdjustedPictureName();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        AdjustedPictureFile file(path);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        const bool closed = ::close(fd) == 0;
        if (done != bytes.size() || !closed)
            return {};
        return file;
    }
    return {};
}

}  // namespace halvorn
