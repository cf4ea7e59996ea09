#include "calibration/card_finder.h"

#include <algorithm>
#include <cmath>
#include <opencv2/aruco.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace halvorn {

namespace {

/// Longest side of the picture the markers are looked for in: a phone photo of 12 or more
/// megapixels is looked at smaller (the markers are large) and the corners found there.
constexpr int kSearchSide = 2400;

cv::Mat GrayOf(const BgrImage& photo) {
    const cv::Mat bgr(photo.height, photo.width, CV_8UC3,
                      const_cast<std::uint8_t*>(photo.pixels.data()));
    cv::Mat gray;
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    return gray;
}

/// The corners of marker `id` on the card, clockwise from its top left, as the detector
/// reports them.
std::array<cv::Point2f, 4> MarkerCorners(const CardLayout& layout, int id) {
    for (const CardMarker& m : layout.markers) {
        if (m.id == id) {
            const auto x0 = static_cast<float>(m.rect.x);
            const auto y0 = static_cast<float>(m.rect.y);
            const auto x1 = static_cast<float>(m.rect.x + m.rect.width);
            const auto y1 = static_cast<float>(m.rect.y + m.rect.height);
            return {cv::Point2f{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        }
    }
    return {};
}

/// Twice the signed area of the quadrilateral (positive when clockwise on the picture, as the
/// card's own corners are).
double SignedArea(const std::array<PhotoPoint, 4>& q) {
    double area = 0.0;
    for (int i = 0; i < 4; ++i) {
        const PhotoPoint& a = q[static_cast<std::size_t>(i)];
        const PhotoPoint& b = q[static_cast<std::size_t>((i + 1) % 4)];
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

bool Convex(const std::array<PhotoPoint, 4>& q) {
    for (int i = 0; i < 4; ++i) {
        const PhotoPoint& a = q[static_cast<std::size_t>(i)];
        const PhotoPoint& b = q[static_cast<std::size_t>((i + 1) % 4)];
        const PhotoPoint& c = q[static_cast<std::size_t>((i + 2) % 4)];
        if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) <= 0.0)
            return false;
    }
    return true;
}

}  // namespace

PhotoPoint FoundCard::Map(double x, double y) const {
    const auto& h = homography;
    const double w = h[6] * x + h[7] * y + h[8];
    return PhotoPoint{(h[0] * x + h[1] * y + h[2]) / w, (h[3] * x + h[4] * y + h[5]) / w};
}

std::optional<FoundCard> FindCard(const BgrImage& photo, const CardLayout& layout,
                                  PhotoFailure* failure) {
    auto fail = [&](PhotoFailure f) -> std::optional<FoundCard> {
        if (failure)
            *failure = f;
        return std::nullopt;
    };
    if (failure)
        *failure = PhotoFailure::None;
    if (photo.width < 16 || photo.height < 16)
        return fail(PhotoFailure::NoCard);
    cv::Mat gray = GrayOf(photo);
    const double scale =
        std::min(1.0, static_cast<double>(kSearchSide) / std::max(photo.width, photo.height));
    if (scale < 1.0)
        cv::resize(gray, gray, cv::Size(), scale, scale, cv::INTER_AREA);

    const cv::Ptr<cv::aruco::Dictionary> dictionary =
        cv::aruco::getPredefinedDictionary(cv::aruco::DICT_4X4_50);
    const cv::Ptr<cv::aruco::DetectorParameters> parameters =
        cv::aruco::DetectorParameters::create();
    parameters->cornerRefinementMethod = cv::aruco::CORNER_REFINE_SUBPIX;
    std::vector<std::vector<cv::Point2f>> corners;
    std::vector<int> ids;
    cv::aruco::detectMarkers(gray, dictionary, corners, ids, parameters);
    // Light marks on a dark material: the markers are found in the negative. (The detector's
    // own search for inverted markers loses some of the dark ones it finds otherwise.)
    if (std::count_if(ids.begin(), ids.end(), [](int id) { return id >= 0 && id <= 3; }) < 4) {
        std::vector<std::vector<cv::Point2f>> more;
        std::vector<int> moreIds;
        cv::aruco::detectMarkers(255 - gray, dictionary, more, moreIds, parameters);
        corners.insert(corners.end(), more.begin(), more.end());
        ids.insert(ids.end(), moreIds.begin(), moreIds.end());
    }

    // The largest of each of the card's four ids (a second one is a reflection or another card).
    std::array<int, 4> best{-1, -1, -1, -1};
    std::array<double, 4> bestArea{};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] < 0 || ids[i] > 3)
            continue;
        const double area = std::abs(cv::contourArea(corners[i]));
        const auto id = static_cast<std::size_t>(ids[i]);
        if (best[id] < 0 || area > bestArea[id]) {
            best[id] = static_cast<int>(i);
            bestArea[id] = area;
        }
    }
    std::vector<cv::Point2f> cardPoints, photoPoints;
    FoundCard found;
    for (int id = 0; id < 4; ++id) {
        const int i = best[static_cast<std::size_t>(id)];
        if (i < 0)
            continue;
        ++found.markersFound;
        const auto onCard = MarkerCorners(layout, id);
        for (int k = 0; k < 4; ++k) {
            cardPoints.push_back(onCard[static_cast<std::size_t>(k)]);
            const cv::Point2f p = corners[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
            // Corners are given for pixel centres; the card's corners are pixel edges.
            photoPoints.emplace_back(static_cast<float>((p.x + 0.5) / scale),
                                     static_cast<float>((p.y + 0.5) / scale));
        }
    }
    if (found.markersFound == 0)
        return fail(PhotoFailure::NoCard);
    const cv::Mat h = cv::findHomography(cardPoints, photoPoints, 0);
    if (h.empty())
        return fail(PhotoFailure::NoCard);
    for (int k = 0; k < 9; ++k)
        found.homography[static_cast<std::size_t>(k)] = h.at<double>(k / 3, k % 3);
    const double w = layout.width;
    const double hh = layout.height;
    found.outline = {found.Map(0, 0), found.Map(w, 0), found.Map(w, hh), found.Map(0, hh)};
    if (!Convex(found.outline) || SignedArea(found.outline) <= 0.0)
        return fail(PhotoFailure::NoCard);
    // A card that fills the photo to its edges is in it: a little of its margin may be cut.
    const double slack = 0.005 * std::max(photo.width, photo.height);
    for (const PhotoPoint& p : found.outline) {
        if (p.x < -slack || p.y < -slack || p.x > photo.width + slack || p.y > photo.height + slack)
            return fail(PhotoFailure::PartlyOutside);
    }
    if (found.markersFound < 2)
        return fail(PhotoFailure::NoCard);
    return found;
}

}  // namespace halvorn
