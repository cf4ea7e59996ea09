#include "engine/viewing_blur.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/parallel.h"

namespace halvorn {

namespace {

/// Normalised taps exp(−d² ÷ 2σ²) for d = −r .. r, r = ⌈3σ⌉ (at least 1).
std::vector<double> GaussianTaps(double sigma) {
    const int r = std::max(1, static_cast<int>(std::ceil(3.0 * sigma)));
    std::vector<double> taps(static_cast<std::size_t>(2 * r + 1));
    double sum = 0.0;
    for (int d = -r; d <= r; ++d) {
        const double v = std::exp(-(d * d) / (2.0 * sigma * sigma));
        taps[static_cast<std::size_t>(d + r)] = v;
        sum += v;
    }
    for (double& t : taps)
        t /= sum;
    return taps;
}

/// A line convolved with the taps, edges clamped: out[x] = Σ taps[d + r] × in[clamp(x + d)].
void ConvolveLine(const float* in, float* out, int n, const std::vector<double>& taps) {
    const int r = static_cast<int>(taps.size() / 2);
    for (int x = 0; x < n; ++x) {
        double sum = 0.0;
        for (int d = -r; d <= r; ++d) {
            const int i = std::clamp(x + d, 0, n - 1);
            sum += taps[static_cast<std::size_t>(d + r)] * in[i];
        }
        out[x] = static_cast<float>(sum);
    }
}

}  // namespace

double ViewingBlurSigma(double dpi) {
    const double mm =
        kViewingDistanceMm * std::tan(kViewingBlurArcMinutes / 60.0 * std::numbers::pi / 180.0);
    return mm / 25.4 * dpi;
}

BlurSampling PlanBlurSampling(double sigmaPixels, int width, int height, double maxSamples) {
    BlurSampling plan;
    plan.step = std::max(1, static_cast<int>(std::floor(sigmaPixels / 1.5)));
    auto samples = [&](int step) {
        return std::ceil(static_cast<double>(width) / step) *
               std::ceil(static_cast<double>(height) / step);
    };
    while (samples(plan.step) > maxSamples)
        ++plan.step;
    const double boxVariance = (plan.step * plan.step - 1) / 12.0;
    plan.sigma = std::sqrt(std::max(sigmaPixels * sigmaPixels - boxVariance, 0.0)) / plan.step;
    return plan;
}

void GaussianBlur(FloatPlane& plane, double sigma) {
    if (sigma < 0.05 || plane.width <= 0 || plane.height <= 0)
        return;
    const std::vector<double> taps = GaussianTaps(sigma);
    const int w = plane.width;
    const int h = plane.height;
    ForEachBand(h, 8, [&](RowRange band) {
        std::vector<float> line(static_cast<std::size_t>(w));
        for (int y = band.first; y < band.last; ++y) {
            ConvolveLine(plane.Row(y), line.data(), w, taps);
            std::copy(line.begin(), line.end(), plane.Row(y));
        }
    });
    // Columns in blocks of 64; ForEachBand cuts the blocks.
    const int blocks = (w + 63) / 64;
    ForEachBand(blocks, 1, [&](RowRange band) {
        std::vector<float> column(static_cast<std::size_t>(h));
        std::vector<float> out(static_cast<std::size_t>(h));
        for (int x = band.first * 64; x < std::min(w, band.last * 64); ++x) {
            for (int y = 0; y < h; ++y)
                column[static_cast<std::size_t>(y)] = plane.Row(y)[x];
            ConvolveLine(column.data(), out.data(), h, taps);
            for (int y = 0; y < h; ++y)
                plane.Row(y)[x] = out[static_cast<std::size_t>(y)];
        }
    });
}

namespace {

/// The SSIM sum of output rows [first, last): the five local moments of each row come from the
/// window's rows around it, blurred across first and then down.
double SsimRows(const FloatPlane& x, const FloatPlane& y, const std::vector<double>& taps,
                int first, int last) {
    const int w = x.width;
    const int h = x.height;
    const int r = static_cast<int>(taps.size() / 2);
    const int top = std::max(0, first - r);
    const int bottom = std::min(h, last + r);
    // Rows [top, bottom) of x, y, x², y², xy blurred across.
    std::vector<std::vector<float>> across(
        5, std::vector<float>(static_cast<std::size_t>(bottom - top) * w));
    std::vector<float> product(static_cast<std::size_t>(w));
    for (int row = top; row < bottom; ++row) {
        const float* a = x.Row(row);
        const float* b = y.Row(row);
        const std::size_t at = static_cast<std::size_t>(row - top) * w;
        ConvolveLine(a, across[0].data() + at, w, taps);
        ConvolveLine(b, across[1].data() + at, w, taps);
        for (int i = 0; i < w; ++i)
            product[static_cast<std::size_t>(i)] = a[i] * a[i];
        ConvolveLine(product.data(), across[2].data() + at, w, taps);
        for (int i = 0; i < w; ++i)
            product[static_cast<std::size_t>(i)] = b[i] * b[i];
        ConvolveLine(product.data(), across[3].data() + at, w, taps);
        for (int i = 0; i < w; ++i)
            product[static_cast<std::size_t>(i)] = a[i] * b[i];
        ConvolveLine(product.data(), across[4].data() + at, w, taps);
    }
    constexpr double c1 = (0.01 * 100.0) * (0.01 * 100.0);
    constexpr double c2 = (0.03 * 100.0) * (0.03 * 100.0);
    double sum = 0.0;
    for (int row = first; row < last; ++row) {
        for (int i = 0; i < w; ++i) {
            double m[5] = {0, 0, 0, 0, 0};
            for (int d = -r; d <= r; ++d) {
                const int source = std::clamp(row + d, 0, h - 1) - top;
                const double t = taps[static_cast<std::size_t>(d + r)];
                for (int k = 0; k < 5; ++k)
                    m[k] += t * across[static_cast<std::size_t>(k)]
                                      [static_cast<std::size_t>(source) * w + i];
            }
            const double vx = m[2] - m[0] * m[0];
            const double vy = m[3] - m[1] * m[1];
            const double cxy = m[4] - m[0] * m[1];
            sum += ((2.0 * m[0] * m[1] + c1) * (2.0 * cxy + c2)) /
                   ((m[0] * m[0] + m[1] * m[1] + c1) * (vx + vy + c2));
        }
    }
    return sum;
}

}  // namespace

double MeanStructuralSimilarity(const FloatPlane& x, const FloatPlane& y) {
    if (x.width != y.width || x.height != y.height || x.width <= 0 || x.height <= 0)
        return 0.0;
    // The standard window: 11 × 11 taps of σ 1.5.
    std::vector<double> taps(11);
    double total = 0.0;
    for (int d = -5; d <= 5; ++d) {
        taps[static_cast<std::size_t>(d + 5)] = std::exp(-(d * d) / (2.0 * 1.5 * 1.5));
        total += taps[static_cast<std::size_t>(d + 5)];
    }
    for (double& t : taps)
        t /= total;
    // Fixed blocks of 32 rows, summed in order, so that the result does not depend on the
    // number of threads.
    const int blocks = (x.height + 31) / 32;
    std::vector<double> sums(static_cast<std::size_t>(blocks), 0.0);
    ForEachBand(blocks, 1, [&](RowRange band) {
        for (int b = band.first; b < band.last; ++b)
            sums[static_cast<std::size_t>(b)] =
                SsimRows(x, y, taps, b * 32, std::min(x.height, b * 32 + 32));
    });
    double sum = 0.0;
    for (const double s : sums)
        sum += s;
    return sum / (static_cast<double>(x.width) * x.height);
}

}  // namespace halvorn
