#include "synthetic_photo.h"

#include <cmath>
#include <numbers>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/lab_colour.h"

namespace halvorn::testing {

namespace {

cv::Mat ToLinear(const cv::Mat& bgr) {
    cv::Mat out(bgr.size(), CV_32FC3);
    const auto& lin = SrgbByteToLinear();
    for (int y = 0; y < bgr.rows; ++y) {
        const auto* in = bgr.ptr<std::uint8_t>(y);
        auto* o = out.ptr<float>(y);
        for (int i = 0; i < bgr.cols * 3; ++i)
            o[i] = static_cast<float>(lin[in[i]]);
    }
    return out;
}

/// The card's corners seen by a camera on its axis, 3 card widths away.
std::vector<cv::Point2f> Projected(int w, int h, const PhotoShot& s) {
    const double rx = s.tiltXDeg * std::numbers::pi / 180.0;
    const double ry = s.tiltYDeg * std::numbers::pi / 180.0;
    const double rz = s.rotationDeg * std::numbers::pi / 180.0;
    const cv::Matx33d turnX(1, 0, 0, 0, std::cos(rx), -std::sin(rx), 0, std::sin(rx), std::cos(rx));
    const cv::Matx33d turnY(std::cos(ry), 0, std::sin(ry), 0, 1, 0, -std::sin(ry), 0, std::cos(ry));
    const cv::Matx33d turnZ(std::cos(rz), -std::sin(rz), 0, std::sin(rz), std::cos(rz), 0, 0, 0, 1);
    const cv::Matx33d r = turnY * turnX * turnZ;
    const double distance = 3.0 * std::max(w, h);
    std::vector<cv::Point2f> points;
    for (const auto& [x, y] : {std::pair{0, 0}, {w, 0}, {w, h}, {0, h}}) {
        const cv::Vec3d p = r * cv::Vec3d(x - w / 2.0, y - h / 2.0, 0.0);
        const double z = distance + p[2];
        points.emplace_back(static_cast<float>(p[0] * distance / z),
                            static_cast<float>(p[1] * distance / z));
    }
    return points;
}

BgrImage Finish(cv::Mat linear, const PhotoShot& s) {
    // The light over the photo.
    const double angle = s.gradientDeg * std::numbers::pi / 180.0;
    for (int y = 0; y < linear.rows; ++y) {
        auto* p = linear.ptr<float>(y);
        const double ny = 2.0 * y / linear.rows - 1.0;
        for (int x = 0; x < linear.cols; ++x, p += 3) {
            const double nx = 2.0 * x / linear.cols - 1.0;
            const double along = 0.5 * (nx * std::cos(angle) + ny * std::sin(angle));
            const double light = s.exposure * (1.0 - s.gradient * (along + 0.5)) *
                                 (1.0 - s.vignette * 0.5 * (nx * nx + ny * ny));
            p[0] = static_cast<float>(p[0] * light * s.light[2]);
            p[1] = static_cast<float>(p[1] * light * s.light[1]);
            p[2] = static_cast<float>(p[2] * light * s.light[0]);
        }
    }
    if (s.blurSigma > 0.0)
        cv::GaussianBlur(linear, linear, cv::Size(), s.blurSigma);
    // Encoded to sRGB through a table of 16384 steps, with the sensor's noise in 8-bit levels.
    static const std::vector<float> encode = [] {
        std::vector<float> table(16385);
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<float>(LinearToSrgb(static_cast<double>(i) / 16384.0) * 255.0);
        return table;
    }();
    cv::Mat noise(linear.rows, linear.cols * 3, CV_32F);
    cv::RNG rng(s.seed);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, s.noise);
    cv::Mat bgr(linear.size(), CV_8UC3);
    for (int y = 0; y < linear.rows; ++y) {
        const auto* p = linear.ptr<float>(y);
        const auto* n = noise.ptr<float>(y);
        auto* o = bgr.ptr<std::uint8_t>(y);
        for (int i = 0; i < linear.cols * 3; ++i) {
            const float v =
                encode[static_cast<std::size_t>(std::clamp(p[i], 0.0f, 1.0f) * 16384.0f)] + n[i];
            o[i] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0l, 255l));
        }
    }
    if (s.jpegQuality > 0) {
        std::vector<std::uint8_t> jpeg;
        cv::imencode(".jpg", bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, s.jpegQuality});
        bgr = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    }
    BgrImage photo;
    photo.width = bgr.cols;
    photo.height = bgr.rows;
    photo.pixels.assign(bgr.data, bgr.data + bgr.total() * 3);
    return photo;
}

cv::Mat Background(const PhotoShot& s) {
    cv::Mat bgr(s.height, s.width, CV_8UC3,
                cv::Scalar(s.background[0], s.background[1], s.background[2]));
    cv::RNG rng(s.seed + 7);
    // A few things lying about: blocks and lines of other colours.
    for (int i = 0; i < 12; ++i) {
        const cv::Point a(rng.uniform(0, s.width), rng.uniform(0, s.height));
        const cv::Point b(a.x + rng.uniform(-120, 120), a.y + rng.uniform(-120, 120));
        const cv::Scalar colour(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255));
        if (i % 2)
            cv::rectangle(bgr, a, b, colour, cv::FILLED);
        else
            cv::line(bgr, a, b, colour, 3);
    }
    return bgr;
}

}  // namespace

BgrImage Photograph(const BgrImage& card, const PhotoShot& s, std::array<PhotoPoint, 4>* outline) {
    const cv::Mat cardBgr(card.height, card.width, CV_8UC3,
                          const_cast<std::uint8_t*>(card.pixels.data()));
    std::vector<cv::Point2f> corners = Projected(card.width, card.height, s);
    const cv::Rect2f extent = cv::boundingRect(corners);
    const double scale = s.fill * std::min(s.width / extent.width, s.height / extent.height);
    const cv::Point2f centre(static_cast<float>(s.width * (0.5 + s.offsetX)),
                             static_cast<float>(s.height * (0.5 + s.offsetY)));
    const cv::Point2f middle(extent.x + extent.width / 2, extent.y + extent.height / 2);
    for (cv::Point2f& p : corners)
        p = centre + (p - middle) * static_cast<float>(scale);
    if (outline) {
        for (std::size_t k = 0; k < 4; ++k)
            (*outline)[k] = PhotoPoint{corners[k].x, corners[k].y};
    }
    // Card pixel edges (0, 0) .. (w, h) onto the photo; OpenCV counts pixel centres.
    const std::vector<cv::Point2f> source{{-0.5f, -0.5f},
                                          {card.width - 0.5f, -0.5f},
                                          {card.width - 0.5f, card.height - 0.5f},
                                          {-0.5f, card.height - 0.5f}};
    // Each photo pixel collects the light of its area: around the card the photo is made of
    // kFine × kFine subpixels, whose means are the pixels, the card's cover of each pixel
    // blending it with the background.
    constexpr int kFine = 2;
    cv::Mat photo = ToLinear(Background(s));
    const cv::Rect box = cv::boundingRect(corners) & cv::Rect(0, 0, s.width, s.height);
    std::vector<cv::Point2f> fine;
    for (const cv::Point2f& p : corners)
        fine.emplace_back((p.x - box.x) * kFine - 0.5f, (p.y - box.y) * kFine - 0.5f);
    const cv::Mat h = cv::getPerspectiveTransform(source, fine);
    cv::Mat cardLinear = ToLinear(cardBgr);
    const double shrink = std::min(1.0, scale * kFine);
    if (shrink < 0.7)
        cv::GaussianBlur(cardLinear, cardLinear, cv::Size(), 0.5 / shrink);
    const cv::Size fineSize(box.width * kFine, box.height * kFine);
    cv::Mat laid, cover;
    cv::warpPerspective(cardLinear, laid, h, fineSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::warpPerspective(cv::Mat(cardLinear.size(), CV_32F, cv::Scalar(1.0f)), cover, h, fineSize,
                        cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::resize(laid, laid, box.size(), 0, 0, cv::INTER_AREA);
    cv::resize(cover, cover, box.size(), 0, 0, cv::INTER_AREA);
    cv::Mat region = photo(box);
    for (int y = 0; y < box.height; ++y) {
        auto* p = region.ptr<cv::Vec3f>(y);
        const auto* c = laid.ptr<cv::Vec3f>(y);
        const auto* k = cover.ptr<float>(y);
        for (int x = 0; x < box.width; ++x)
            p[x] = c[x] + p[x] * (1.0f - k[x]);
    }
    return Finish(photo, s);
}

BgrImage PhotographWithoutCard(const PhotoShot& s) {
    return Finish(ToLinear(Background(s)), s);
}

}  // namespace halvorn::testing
