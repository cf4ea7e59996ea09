#include "calibration/light_field.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace halvorn {

namespace {

/// Least squares of one channel over the samples in use; a few samples give a flat light.
std::array<double, 6> FitChannel(const std::vector<LightSample>& samples,
                                 const std::vector<bool>& used, int channel) {
    const int terms = std::count(used.begin(), used.end(), true) >= 12 ? 6 : 1;
    cv::Mat a = cv::Mat::zeros(terms, terms, CV_64F), b = cv::Mat::zeros(terms, 1, CV_64F);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!used[i])
            continue;
        const auto t = LightField::Terms(samples[i].x, samples[i].y);
        for (int r = 0; r < terms; ++r) {
            b.at<double>(r) += t[static_cast<std::size_t>(r)] *
                               samples[i].logRatio[static_cast<std::size_t>(channel)];
            for (int k = 0; k < terms; ++k)
                a.at<double>(r, k) +=
                    t[static_cast<std::size_t>(r)] * t[static_cast<std::size_t>(k)];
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

}  // namespace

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
    const double sigma = std::max(1.0, kLightSmoothingMm * layout.dpi / 25.4 / grid);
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

LightField FitLight(const std::vector<LightSample>& samples) {
    LightField field;
    for (int channel = 0; channel < 3; ++channel) {
        std::vector<bool> used(samples.size(), true);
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

}  // namespace halvorn
