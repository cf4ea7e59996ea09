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
    cv::RNG rng(s.seed);
    cv::Mat bgr(linear.size(), CV_8UC3);
    for (int y = 0; y < linear.rows; ++y) {
        const auto* p = linear.ptr<float>(y);
        auto* o = bgr.ptr<std::uint8_t>(y);
        for (int i = 0; i < linear.cols * 3; ++i) {
            const double v =
                LinearToSrgb(std::clamp<double>(p[i], 0.0, 1.0)) * 255.0 + rng.gaussian(s.noise);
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

BgrImage Photograph(const BgrImage& card, const PhotoShot& s) {
    const cv::Mat cardBgr(card.height, card.width, CV_8UC3,
                          const_cast<std::uint8_t*>(card.pixels.data()));
    std::vector<cv::Point2f> corners = Projected(card.width, card.height, s);
    cv::Rect2f box = cv::boundingRect(corners);
    const double scale = s.fill * std::min(s.width / box.width, s.height / box.height);
    const cv::Point2f centre(static_cast<float>(s.width * (0.5 + s.offsetX)),
                             static_cast<float>(s.height * (0.5 + s.offsetY)));
    const cv::Point2f middle(box.x + box.width / 2, box.y + box.height / 2);
    for (cv::Point2f& p : corners)
        p = centre + (p - middle) * static_cast<float>(scale);
    // Card pixel edges (0, 0) .. (w, h) onto the photo; OpenCV counts pixel centres.
    const std::vector<cv::Point2f> source{{-0.5f, -0.5f},
                                          {card.width - 0.5f, -0.5f},
                                          {card.width - 0.5f, card.height - 0.5f},
                                          {-0.5f, card.height - 0.5f}};
    std::vector<cv::Point2f> target;
    for (const cv::Point2f& p : corners)
        target.emplace_back(p.x - 0.5f, p.y - 0.5f);
    const cv::Mat h = cv::getPerspectiveTransform(source, target);
    cv::Mat cardLinear = ToLinear(cardBgr);
    // The lens averages what falls on one photo pixel.
    const double shrink = std::min(1.0, scale);
    if (shrink < 0.7)
        cv::GaussianBlur(cardLinear, cardLinear, cv::Size(), 0.5 / shrink);
    cv::Mat photo = ToLinear(Background(s));
    cv::warpPerspective(cardLinear, photo, h, photo.size(), cv::INTER_LINEAR,
                        cv::BORDER_TRANSPARENT);
    return Finish(photo, s);
}

BgrImage PhotographWithoutCard(const PhotoShot& s) {
    return Finish(ToLinear(Background(s)), s);
}

}  // namespace halvorn::testing
