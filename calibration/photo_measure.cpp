#include "calibration/photo_measure.h"

#include "calibration/light_field.h"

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
    // Only the part of the photo around the card is taken into linear light (a phone photo of
    // 50 megapixels would take more than half a gigabyte of it).
    double x0 = photo.width, y0 = photo.height, x1 = 0.0, y1 = 0.0;
    for (const PhotoPoint& p : o) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    const cv::Rect box =
        cv::Rect(
            cv::Point(static_cast<int>(std::floor(x0)) - 4, static_cast<int>(std::floor(y0)) - 4),
            cv::Point(static_cast<int>(std::ceil(x1)) + 4, static_cast<int>(std::ceil(y1)) + 4)) &
        cv::Rect(0, 0, photo.width, photo.height);
    const cv::Mat bgr = cv::Mat(photo.height, photo.width, CV_8UC3,
                                const_cast<std::uint8_t*>(photo.pixels.data()))(box);
    cv::Mat linear(bgr.rows, bgr.cols, CV_32FC3);
    const auto& table = SrgbByteToLinear();
    for (int y = 0; y < bgr.rows; ++y) {
        const std::uint8_t* in = bgr.ptr<std::uint8_t>(y);
        float* out = linear.ptr<float>(y);
        for (int x = 0; x < bgr.cols; ++x, in += 3, out += 3) {
            out[0] = static_cast<float>(table[in[2]]);
            out[1] = static_cast<float>(table[in[1]]);
            out[2] = static_cast<float>(table[in[0]]);
        }
    }
    // Averaged in linear light: the mean of the encoded values would darken every grain.
    double shrink = 1.0;
    if (perCell > 1.5) {
        shrink = 1.0 / perCell;
        cv::resize(linear, linear, cv::Size(), shrink, shrink, cv::INTER_AREA);
    }
    // Cell (u, v) has its centre at card pixel ((u + ½) grid, (v + ½) grid); OpenCV counts
    // pixel centres at whole numbers; the part taken starts at the box's corner.
    const cv::Matx33d toCard(grid, 0, 0.5 * grid, 0, grid, 0.5 * grid, 0, 0, 1);
    const auto& h = found.homography;
    const cv::Matx33d cardToPhoto(h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8]);
    const cv::Matx33d toSource(shrink, 0, -0.5 - shrink * box.x, 0, shrink, -0.5 - shrink * box.y,
                               0, 0, 1);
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

Lab ToLab(const LinearRgb& c) {
    return LinearRgbToLab(c);
}

/// Measuring cells of `grid` card pixels, the blocks of the robust mean, and the mean itself.
struct Measurer {
    int grid;
    int block;
    LinearRgb operator()(const LinearImage& image, const CardRect& rect) const {
        return RobustMean(image, MeasuredArea(rect, grid), block);
    }
};

/// The exposure, on the photographed values: TooDark when neither the white reference nor a
/// solid patch is bright enough to measure, TooBright when the white reference is clipped.
PhotoFailure CheckExposure(const LinearImage& raw, const CardLayout& layout,
                           const Measurer& measure) {
    const CardPatch* white = layout.WhiteReference();
    double brightest = Luminance(measure(raw, white->rect));
    for (const CardPatch& p : layout.patches) {
        if (p.role == PatchRole::Solid)
            brightest = std::max(brightest, Luminance(measure(raw, p.rect)));
    }
    if (brightest < kDarkLuminance)
        return PhotoFailure::TooDark;
    const CardRect cells = MeasuredArea(white->rect, measure.grid);
    int clipped = 0;
    for (int y = cells.y; y < cells.y + cells.height; ++y) {
        for (int x = cells.x; x < cells.x + cells.width; ++x) {
            const float* p = raw.Pixel(std::min(x, raw.width - 1), std::min(y, raw.height - 1));
            clipped += *std::max_element(p, p + 3) >= kClippedLinear ? 1 : 0;
        }
    }
    return clipped > kClippedShare * cells.width * cells.height ? PhotoFailure::TooBright
                                                                : PhotoFailure::None;
}

/// True when some solid patch differs from the white reference by kNoBurnDeltaE or more.
bool ShowsBurn(const PhotoMeasurement& m, const CardLayout& layout) {
    const auto white = static_cast<std::size_t>(layout.WhiteReference() - layout.patches.data());
    const Lab whiteLab = ToLab(m.patches[white]);
    for (std::size_t i = 0; i < layout.patches.size(); ++i) {
        if (layout.patches[i].role == PatchRole::Solid &&
            DeltaE(ToLab(m.patches[i]), whiteLab) >= kNoBurnDeltaE)
            return true;
    }
    return false;
}

/// The smallest and largest luminance of the light over the card, relative to its mean.
std::pair<double, double> LightRange(const LightField& light, int width, int height) {
    double low = 1e300, high = 0.0, sum = 0.0;
    int count = 0;
    for (int y = 0; y < height; y += 4) {
        for (int x = 0; x < width; x += 4) {
            const double nx = 2.0 * (x + 0.5) / width - 1.0;
            const double ny = 2.0 * (y + 0.5) / height - 1.0;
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
    return {low / mean, high / mean};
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
    const Measurer measure{m.grid, BlockCells(layout.dpi, m.grid)};
    const LinearImage raw = Rectify(photo, found, layout, m.grid);
    if (const PhotoFailure exposure = CheckExposure(raw, layout, measure);
        exposure != PhotoFailure::None)
        return fail(exposure);

    // The light, first from the margins alone to see whether the white reference is unburned:
    // it must then look like the surface the simulation lays there, measured as the photo is.
    const ExpectedSurface expected(surface, params, reference);
    const std::vector<std::uint8_t> mask = UnburnedCells(layout, m.grid, raw.width, raw.height);
    const LinearImage surfaceCells = expected.Cells(m.grid, raw.width, raw.height);
    const LinearRgb one{1.0, 1.0, 1.0};
    const LightField margins =
        FitLight(SampleLight(raw, mask, layout, m.grid, surfaceCells, false));
    const LinearRgb whiteSeen = measure(Corrected(raw, margins, one), white->rect);
    const LinearRgb whiteExpected =
        reference == SurfaceReference::Photographed ? one : measure(surfaceCells, white->rect);
    if (DeltaE(ToLab(whiteSeen), ToLab(whiteExpected)) > kBurnedReferenceDeltaE)
        return fail(PhotoFailure::WhiteReferenceBurned);

    const LightField light = FitLight(SampleLight(raw, mask, layout, m.grid, surfaceCells, true));
    m.card = Corrected(raw, light, one);
    if (reference == SurfaceReference::Photographed) {
        // The white reference keeps its photographed colour; the rest of the card follows it.
        const LinearRgb seen = measure(raw, white->rect);
        const LinearRgb now = measure(m.card, white->rect);
        m.card =
            Corrected(m.card, LightField{},
                      LinearRgb{seen.red / now.red, seen.green / now.green, seen.blue / now.blue});
    }
    for (const CardPatch& p : layout.patches)
        m.patches.push_back(measure(m.card, p.rect));
    if (!ShowsBurn(m, layout))
        return fail(PhotoFailure::NoBurn);
    std::tie(m.lightLow, m.lightHigh) = LightRange(light, raw.width, raw.height);
    return m;
}

}  // namespace halvorn
