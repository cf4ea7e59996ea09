#include "calibration/photo_measure.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace halvorn {

namespace {

/// Room left around burned parts when the light is measured (the burn spreads, the photo blurs,
/// the card may sit a little off), and along the card's own edge.
constexpr double kBurnClearanceMm = 0.8;
constexpr double kEdgeClearanceMm = 0.5;
/// How far around each point the light is measured on the unburned card.
constexpr double kLightBlockMm = 1.5;
constexpr double kBurnedReferenceDeltaE = 12.0;
constexpr double kNoBurnDeltaE = 3.0;
constexpr double kDarkLuminance = 0.01;
constexpr double kClippedLinear = 0.985;
constexpr double kClippedShare = 0.1;

/// The photo, in linear light (red, green, blue), resampled onto the grid of measuring cells.
LinearImage Rectify(const BgrImage& photo, const FoundCard& found, const CardLayout& layout,
                    int grid) {
    auto side = [](PhotoPoint a, PhotoPoint b) { return std::hypot(a.x - b.x, a.y - b.y); };
    const auto& o = found.outline;
    const double perCardPixel = (side(o[0], o[1]) + side(o[3], o[2])) / (2.0 * layout.width) / 2.0 +
                                (side(o[0], o[3]) + side(o[1], o[2])) / (2.0 * layout.height) / 2.0;
    // Photo pixels along one measuring cell; a photo much finer than the cells is made smaller
    // first, so that the resampling averages it instead of picking single pixels.
    const double perCell = perCardPixel * grid;
    double shrink = 1.0;
    cv::Mat bgr(photo.height, photo.width, CV_8UC3, const_cast<std::uint8_t*>(photo.pixels.data()));
    cv::Mat source = bgr;
    if (perCell > 1.5) {
        shrink = 1.0 / perCell;
        cv::resize(bgr, source, cv::Size(), shrink, shrink, cv::INTER_AREA);
    }
    cv::Mat linear(source.rows, source.cols, CV_32FC3);
    const auto& table = SrgbByteToLinear();
    for (int y = 0; y < source.rows; ++y) {
        const std::uint8_t* in = source.ptr<std::uint8_t>(y);
        float* out = linear.ptr<float>(y);
        for (int x = 0; x < source.cols; ++x, in += 3, out += 3) {
            out[0] = static_cast<float>(table[in[2]]);
            out[1] = static_cast<float>(table[in[1]]);
            out[2] = static_cast<float>(table[in[0]]);
        }
    }
    // Cell (u, v) has its centre at card pixel ((u + ½) grid, (v + ½) grid); OpenCV counts
    // pixel centres at whole numbers.
    const cv::Matx33d toCard(grid, 0, 0.5 * grid, 0, grid, 0.5 * grid, 0, 0, 1);
    const auto& h = found.homography;
    const cv::Matx33d cardToPhoto(h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8]);
    const cv::Matx33d toSource(shrink, 0, -0.5, 0, shrink, -0.5, 0, 0, 1);
    const cv::Matx33d map = toSource * cardToPhoto * toCard;
    LinearImage cells;
    cells.width = (layout.width + grid - 1) / grid;
    cells.height = (layout.height + grid - 1) / grid;
    cells.rgb.resize(static_cast<std::size_t>(cells.width) * cells.height * 3);
    cv::Mat out(cells.height, cells.width, CV_32FC3, cells.rgb.data());
    cv::warpPerspective(linear, out, cv::Mat(map), out.size(),
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    return cells;
}

/// Which cells hold unburned card (1) and which the white reference (2); 0 elsewhere.
std::vector<std::uint8_t> UnburnedCells(const CardLayout& layout, int grid, int cw, int ch) {
    const double perMm = layout.dpi / 25.4;
    const int clear = static_cast<int>(std::ceil(kBurnClearanceMm * perMm));
    const int edge = static_cast<int>(std::ceil(kEdgeClearanceMm * perMm));
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(cw) * ch, 0);
    auto fill = [&](CardRect r, int grow, std::uint8_t value) {
        const int x0 = std::max(0, (r.x - grow) / grid);
        const int y0 = std::max(0, (r.y - grow) / grid);
        const int x1 = std::min(cw, (r.x + r.width + grow + grid - 1) / grid);
        const int y1 = std::min(ch, (r.y + r.height + grow + grid - 1) / grid);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                mask[static_cast<std::size_t>(y) * cw + x] = value;
    };
    fill(CardRect{edge, edge, layout.width - 2 * edge, layout.height - 2 * edge}, 0, 1);
    for (const CardPatch& p : layout.patches) {
        if (p.role == PatchRole::WhiteReference)
            fill(CardRect{p.rect.x + clear, p.rect.y + clear, p.rect.width - 2 * clear,
                          p.rect.height - 2 * clear},
                 0, 2);
    }
    for (const CardMarker& m : layout.markers)
        fill(m.rect, clear, 0);
    for (const CardPatch& p : layout.patches) {
        if (p.role != PatchRole::WhiteReference && p.gray != layout.UnburnedGray())
            fill(p.rect, clear, 0);
    }
    return mask;
}

/// The surface the simulation lays on the card, as mean linear colours of rectangles.
class ExpectedSurface {
  public:
    ExpectedSurface(const SurfaceTexture& texture, const ProcessParameters& params,
                    SurfaceReference reference)
        : texture_(texture), reference_(reference) {
        const auto colours = TextureColours(texture, params);
        const auto& lin = SrgbByteToLinear();
        for (std::size_t i = 0; i < 256; ++i)
            linear_[i] = {lin[colours[i].red], lin[colours[i].green], lin[colours[i].blue]};
    }

    LinearRgb Mean(CardRect r) const {
        if (reference_ == SurfaceReference::Photographed)
            return LinearRgb{1.0, 1.0, 1.0};
        double s[3] = {0, 0, 0};
        for (int y = r.y; y < r.y + r.height; ++y) {
            const std::uint8_t* row = texture_.Row(y % kTextureSize);
            for (int x = r.x; x < r.x + r.width; ++x) {
                const auto& c = linear_[row[x % kTextureSize]];
                s[0] += c[0];
                s[1] += c[1];
                s[2] += c[2];
            }
        }
        const double n = std::max(1, r.width * r.height);
        return LinearRgb{s[0] / n, s[1] / n, s[2] / n};
    }

    /// The mean of each measuring cell of `grid` card pixels, as Rectify lays the photo out.
    LinearImage Cells(int grid, int width, int height) const {
        LinearImage cells;
        cells.width = width;
        cells.height = height;
        cells.rgb.resize(static_cast<std::size_t>(width) * height * 3);
        for (int v = 0; v < height; ++v) {
            for (int u = 0; u < width; ++u) {
                const LinearRgb c = Mean(CardRect{u * grid, v * grid, grid, grid});
                float* p = cells.Pixel(u, v);
                p[0] = static_cast<float>(c.red);
                p[1] = static_cast<float>(c.green);
                p[2] = static_cast<float>(c.blue);
            }
        }
        return cells;
    }

  private:
    const SurfaceTexture& texture_;
    SurfaceReference reference_;
    std::array<std::array<double, 3>, 256> linear_{};
};

/// A block of unburned card: where it is (−1..1 over the card) and photographed ÷ expected.
struct LightSample {
    double x = 0.0;
    double y = 0.0;
    std::array<double, 3> logRatio{};
    bool whiteReference = false;
};

/// The light as exp of a quadratic in x and y per channel.
struct LightField {
    std::array<std::array<double, 6>, 3> c{};

    static std::array<double, 6> Terms(double x, double y) {
        return {1.0, x, y, x * x, x * y, y * y};
    }
    double Log(int channel, double x, double y) const {
        const auto t = Terms(x, y);
        double v = 0.0;
        for (int k = 0; k < 6; ++k)
            v += c[static_cast<std::size_t>(channel)][static_cast<std::size_t>(k)] *
                 t[static_cast<std::size_t>(k)];
        return v;
    }
};

/// Least squares of one channel over the samples in use; a few samples give a flat light.
std::array<double, 6> FitChannel(const std::vector<LightSample>& samples,
                                 const std::vector<bool>& used, int channel) {
    const int terms = std::count(used.begin(), used.end(), true) >= 12 ? 6 : 1;
    cv::Mat a = cv::Mat::zeros(terms, terms, CV_64F), b = cv::Mat::zeros(terms, 1, CV_64F);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!used[i])
            continue;
        const auto t = LightField::Terms(samples[i].x, samples[i].y);
        const double w = 1.0;
        for (int r = 0; r < terms; ++r) {
            b.at<double>(r) += w * t[static_cast<std::size_t>(r)] *
                               samples[i].logRatio[static_cast<std::size_t>(channel)];
            for (int k = 0; k < terms; ++k)
                a.at<double>(r, k) +=
                    w * t[static_cast<std::size_t>(r)] * t[static_cast<std::size_t>(k)];
        }
    }
    cv::Mat x;
    std::array<double, 6> c{};
    if (cv::solve(a, b, x, cv::DECOMP_SVD)) {
        for (int k = 0; k < terms; ++k)
            c[static_cast<std::size_t>(k)] = x.at<double>(k);
    }
    return c;
}

LightField FitLight(const std::vector<LightSample>& samples, bool withWhiteReference) {
    LightField field;
    for (int channel = 0; channel < 3; ++channel) {
        std::vector<bool> used(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            used[i] = withWhiteReference || !samples[i].whiteReference;
        for (int pass = 0; pass < 3; ++pass) {
            auto& c = field.c[static_cast<std::size_t>(channel)];
            c = FitChannel(samples, used, channel);
            std::vector<double> residual;
            for (std::size_t i = 0; i < samples.size(); ++i) {
                if (used[i])
                    residual.push_back(
                        std::abs(samples[i].logRatio[static_cast<std::size_t>(channel)] -
                                 field.Log(channel, samples[i].x, samples[i].y)));
            }
            if (residual.size() < 8)
                break;
            std::nth_element(residual.begin(), residual.begin() + residual.size() / 2,
                             residual.end());
            const double limit = std::max(0.01, 3.0 * 1.4826 * residual[residual.size() / 2]);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                if (used[i] && std::abs(samples[i].logRatio[static_cast<std::size_t>(channel)] -
                                        field.Log(channel, samples[i].x, samples[i].y)) > limit)
                    used[i] = false;
            }
        }
    }
    return field;
}

/*
 * The light is read off the unburned card by normalised smoothing: photo and expected surface,
 * each masked to the unburned cells, are blurred by a Gaussian of about a millimetre and divided
 * by the blurred mask, so that each point sees the mean of the unburned card around it. The
 * grain or speckle of the surface, sharp in the simulation and softened in the photo, then
 * averages out instead of making single blocks darker or lighter than they should be.
 */
std::vector<LightSample> SampleLight(const LinearImage& cells,
                                     const std::vector<std::uint8_t>& mask,
                                     const CardLayout& layout, int grid,
                                     const LinearImage& expected, bool withWhiteReference) {
    const int w = cells.width;
    const int h = cells.height;
    cv::Mat m(h, w, CV_32F), photo(h, w, CV_32FC3), surface(h, w, CV_32FC3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t kind = mask[static_cast<std::size_t>(y) * w + x];
            const float use = kind == 1 || (withWhiteReference && kind == 2) ? 1.0f : 0.0f;
            m.at<float>(y, x) = use;
            for (int c = 0; c < 3; ++c) {
                photo.at<cv::Vec3f>(y, x)[c] = use * cells.Pixel(x, y)[c];
                surface.at<cv::Vec3f>(y, x)[c] = use * expected.Pixel(x, y)[c];
            }
        }
    }
    const double sigma = std::max(1.0, kLightBlockMm * layout.dpi / 25.4 / grid);
    cv::GaussianBlur(m, m, cv::Size(), sigma);
    cv::GaussianBlur(photo, photo, cv::Size(), sigma);
    cv::GaussianBlur(surface, surface, cv::Size(), sigma);
    const int step = std::max(1, static_cast<int>(std::lround(sigma)));
    std::vector<LightSample> samples;
    for (int y = step / 2; y < h; y += step) {
        for (int x = step / 2; x < w; x += step) {
            const std::uint8_t kind = mask[static_cast<std::size_t>(y) * w + x];
            const bool use = kind == 1 || (withWhiteReference && kind == 2);
            if (!use || m.at<float>(y, x) < 0.5f)
                continue;
            LightSample s;
            s.x = 2.0 * (x + 0.5) / w - 1.0;
            s.y = 2.0 * (y + 0.5) / h - 1.0;
            s.whiteReference = kind == 2;
            bool usable = true;
            for (int c = 0; c < 3; ++c) {
                const double seen = photo.at<cv::Vec3f>(y, x)[c];
                const double wanted = surface.at<cv::Vec3f>(y, x)[c];
                usable = usable && seen > 1e-6 && wanted > 1e-6;
                s.logRatio[static_cast<std::size_t>(c)] = usable ? std::log(seen / wanted) : 0.0;
            }
            if (usable)
                samples.push_back(s);
        }
    }
    return samples;
}

LinearImage Corrected(const LinearImage& cells, const LightField& light, LinearRgb scale) {
    LinearImage out = cells;
    const double sc[3] = {scale.red, scale.green, scale.blue};
    for (int y = 0; y < cells.height; ++y) {
        const double ny = 2.0 * (y + 0.5) / cells.height - 1.0;
        for (int x = 0; x < cells.width; ++x) {
            const double nx = 2.0 * (x + 0.5) / cells.width - 1.0;
            float* p = out.Pixel(x, y);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<float>(p[c] * sc[c] / std::exp(light.Log(c, nx, ny)));
        }
    }
    return out;
}

Lab ToLab(const LinearRgb& c) {
    return LinearRgbToLab(c);
}

}  // namespace

std::optional<PhotoMeasurement> MeasurePhoto(const BgrImage& photo, const FoundCard& found,
                                             const CardLayout& layout,
                                             const SurfaceTexture& surface,
                                             const ProcessParameters& params,
                                             SurfaceReference reference, PhotoFailure* failure) {
    auto fail = [&](PhotoFailure f) -> std::optional<PhotoMeasurement> {
        if (failure)
            *failure = f;
        return std::nullopt;
    };
    if (failure)
        *failure = PhotoFailure::None;
    const CardPatch* white = layout.WhiteReference();
    if (!white)
        return fail(PhotoFailure::NoCard);
    auto side = [](PhotoPoint a, PhotoPoint b) { return std::hypot(a.x - b.x, a.y - b.y); };
    const double perCardPixel = (side(found.outline[0], found.outline[1]) / layout.width +
                                 side(found.outline[0], found.outline[3]) / layout.height) /
                                2.0;
    PhotoMeasurement m;
    m.grid = std::max(1, static_cast<int>(std::floor(1.0 / perCardPixel)));
    const LinearImage raw = Rectify(photo, found, layout, m.grid);
    const int block = BlockCells(layout.dpi, m.grid);
    auto measure = [&](const LinearImage& image, const CardRect& rect) {
        return RobustMean(image, MeasuredArea(rect, m.grid), block);
    };

    // Exposure, on the photographed values.
    const LinearRgb rawWhite = measure(raw, white->rect);
    double brightest = Luminance(rawWhite);
    for (const CardPatch& p : layout.patches) {
        if (p.role == PatchRole::Solid)
            brightest = std::max(brightest, Luminance(measure(raw, p.rect)));
    }
    if (brightest < kDarkLuminance)
        return fail(PhotoFailure::TooDark);
    const CardRect whiteCells = MeasuredArea(white->rect, m.grid);
    int clipped = 0;
    for (int y = whiteCells.y; y < whiteCells.y + whiteCells.height; ++y) {
        for (int x = whiteCells.x; x < whiteCells.x + whiteCells.width; ++x) {
            const float* p = raw.Pixel(std::min(x, raw.width - 1), std::min(y, raw.height - 1));
            clipped += *std::max_element(p, p + 3) >= kClippedLinear ? 1 : 0;
        }
    }
    if (clipped > kClippedShare * whiteCells.width * whiteCells.height)
        return fail(PhotoFailure::TooBright);

    // The light, first from the margins alone to see whether the white reference is unburned.
    const ExpectedSurface expected(surface, params, reference);
    const std::vector<std::uint8_t> mask = UnburnedCells(layout, m.grid, raw.width, raw.height);
    const LinearImage surfaceCells = expected.Cells(m.grid, raw.width, raw.height);
    const LinearRgb one{1.0, 1.0, 1.0};
    const LightField margins =
        FitLight(SampleLight(raw, mask, layout, m.grid, surfaceCells, false), false);
    const LinearRgb whiteSeen = measure(Corrected(raw, margins, one), white->rect);
    // The surface the simulation lays there, measured as the photo is.
    const LinearRgb whiteExpected =
        reference == SurfaceReference::Photographed ? one : measure(surfaceCells, white->rect);
    if (DeltaE(ToLab(whiteSeen), ToLab(whiteExpected)) > kBurnedReferenceDeltaE)
        return fail(PhotoFailure::WhiteReferenceBurned);

    const LightField light =
        FitLight(SampleLight(raw, mask, layout, m.grid, surfaceCells, true), true);
    m.card = Corrected(raw, light, reference == SurfaceReference::Photographed ? rawWhite : one);
    for (const CardPatch& p : layout.patches)
        m.patches.push_back(measure(m.card, p.rect));

    const Lab whiteLab = ToLab(m.patches[static_cast<std::size_t>(white - layout.patches.data())]);
    bool burned = false;
    for (std::size_t i = 0; i < layout.patches.size(); ++i) {
        if (layout.patches[i].role == PatchRole::Solid)
            burned = burned || DeltaE(ToLab(m.patches[i]), whiteLab) >= kNoBurnDeltaE;
    }
    if (!burned)
        return fail(PhotoFailure::NoBurn);

    double low = 1e300, high = 0.0, sum = 0.0;
    int count = 0;
    for (int y = 0; y < raw.height; y += 4) {
        for (int x = 0; x < raw.width; x += 4) {
            const double nx = 2.0 * (x + 0.5) / raw.width - 1.0;
            const double ny = 2.0 * (y + 0.5) / raw.height - 1.0;
            const double l =
                Luminance(LinearRgb{std::exp(light.Log(0, nx, ny)), std::exp(light.Log(1, nx, ny)),
                                    std::exp(light.Log(2, nx, ny))});
            low = std::min(low, l);
            high = std::max(high, l);
            sum += l;
            ++count;
        }
    }
    const double mean = sum / std::max(1, count);
    m.lightLow = low / mean;
    m.lightHigh = high / mean;
    return m;
}

}  // namespace halvorn
