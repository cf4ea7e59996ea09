#include "calibration/patch_measure.h"

#include <algorithm>
#include <cmath>

namespace halvorn {

CardRect MeasuredArea(const CardRect& patch, int grid) {
    const int mx = patch.width / 5;
    const int my = patch.height / 5;
    const int x0 = (patch.x + mx + grid - 1) / grid;
    const int y0 = (patch.y + my + grid - 1) / grid;
    const int x1 = (patch.x + patch.width - mx) / grid;
    const int y1 = (patch.y + patch.height - my) / grid;
    return CardRect{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
}

int BlockCells(float dpi, int grid) {
    return std::max(1, static_cast<int>(std::lround(0.5 * dpi / 25.4 / grid)));
}

LinearRgb RobustMean(const LinearImage& image, const CardRect& area, int block) {
    const int x0 = std::clamp(area.x, 0, std::max(0, image.width - 1));
    const int y0 = std::clamp(area.y, 0, std::max(0, image.height - 1));
    const int x1 = std::clamp(area.x + area.width, x0 + 1, image.width);
    const int y1 = std::clamp(area.y + area.height, y0 + 1, image.height);
    const int bw = std::max(1, std::min(block, x1 - x0));
    const int bh = std::max(1, std::min(block, y1 - y0));
    const int nx = std::max(1, (x1 - x0) / bw);
    const int ny = std::max(1, (y1 - y0) / bh);
    std::vector<double> means[3];
    for (int by = 0; by < ny; ++by) {
        for (int bx = 0; bx < nx; ++bx) {
            double sum[3] = {0.0, 0.0, 0.0};
            for (int y = y0 + by * bh; y < y0 + (by + 1) * bh; ++y) {
                for (int x = x0 + bx * bw; x < x0 + (bx + 1) * bw; ++x) {
                    const float* p = image.Pixel(x, y);
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            for (int c = 0; c < 3; ++c)
                means[c].push_back(sum[c] / (static_cast<double>(bw) * bh));
        }
    }
    double result[3];
    for (int c = 0; c < 3; ++c) {
        std::vector<double>& m = means[c];
        std::sort(m.begin(), m.end());
        const std::size_t cut = m.size() / 5;
        double sum = 0.0;
        for (std::size_t i = cut; i < m.size() - cut; ++i)
            sum += m[i];
        result[c] = sum / static_cast<double>(m.size() - 2 * cut);
    }
    return LinearRgb{result[0], result[1], result[2]};
}

LinearImage LinearCells(const BgrImage& image, int grid) {
    const auto& linear = SrgbByteToLinear();
    LinearImage cells;
    cells.width = (image.width + grid - 1) / grid;
    cells.height = (image.height + grid - 1) / grid;
    cells.rgb.assign(static_cast<std::size_t>(cells.width) * cells.height * 3, 0.0f);
    for (int v = 0; v < cells.height; ++v) {
        const int y1 = std::min(image.height, (v + 1) * grid);
        for (int u = 0; u < cells.width; ++u) {
            const int x1 = std::min(image.width, (u + 1) * grid);
            double sum[3] = {0.0, 0.0, 0.0};
            for (int y = v * grid; y < y1; ++y) {
                const std::uint8_t* p = image.Row(y) + 3 * u * grid;
                for (int x = u * grid; x < x1; ++x, p += 3) {
                    sum[0] += linear[p[2]];
                    sum[1] += linear[p[1]];
                    sum[2] += linear[p[0]];
                }
            }
            const double n = static_cast<double>(y1 - v * grid) * (x1 - u * grid);
            float* out = cells.Pixel(u, v);
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<float>(sum[c] / n);
        }
    }
    return cells;
}

}  // namespace halvorn
