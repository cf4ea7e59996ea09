#include "calibration/card_finder.h"

#include "calibration/card_maker.h"

#include <algorithm>
#include <cmath>
#include <opencv2/aruco.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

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

/// The detector's passes, strictest first: its defaults, then one at a time more forgiving
/// settings (a wider margin inside each cell for a blurred photo with few pixels a cell, every
/// correctable bit corrected, rougher outlines); on the photo, then its negative (light marks
/// on a dark material), then both with a 3 × 3 and a 5 × 5 median, which take the speckle of a
/// stone out of the markers and their surroundings. The passes end when all four markers are
/// found, or at the end of a picture with two or more (the pattern of the card then places it,
/// see Refine).
std::array<std::vector<cv::Point2f>, 4> DetectMarkers(const cv::Mat& gray) {
    const cv::Ptr<cv::aruco::Dictionary> dictionary =
        cv::aruco::getPredefinedDictionary(cv::aruco::DICT_4X4_50);
    std::array<std::vector<cv::Point2f>, 4> found;
    constexpr int kPictures = 6;
    cv::Mat pictures[kPictures];
    pictures[0] = gray;
    pictures[1] = 255 - gray;
    int count = 0;
    for (int pass = 0; pass < 4 * kPictures && count < 4; ++pass) {
        const int picture = pass / 4;
        if (pass % 4 == 0 && picture > 0 && count >= 2)
            break;
        if (pictures[picture].empty())
            cv::medianBlur(pictures[picture % 2], pictures[picture], picture < 4 ? 3 : 5);
        const cv::Ptr<cv::aruco::DetectorParameters> parameters =
            cv::aruco::DetectorParameters::create();
        parameters->cornerRefinementMethod = cv::aruco::CORNER_REFINE_SUBPIX;
        if (pass % 4 == 1)
            parameters->perspectiveRemoveIgnoredMarginPerCell = 0.3;
        else if (pass % 4 == 2)
            parameters->errorCorrectionRate = 1.0;
        else if (pass % 4 == 3)
            parameters->polygonalApproxAccuracyRate = 0.05;
        std::vector<std::vector<cv::Point2f>> corners;
        std::vector<int> ids;
        cv::aruco::detectMarkers(pictures[picture], dictionary, corners, ids, parameters);
        // The largest of each id (a second one is a reflection or another card).
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] < 0 || ids[i] > 3)
                continue;
            auto& slot = found[static_cast<std::size_t>(ids[i])];
            if (slot.empty()) {
                ++count;
                slot = corners[i];
            } else if (std::abs(cv::contourArea(corners[i])) > std::abs(cv::contourArea(slot)) &&
                       pass == 0) {
                slot = corners[i];
            }
        }
    }
    return found;
}

/// The homography of the markers' corners; a marker that does not agree with the others (a
/// false find) is left out, the worst first, while two or more remain.
cv::Mat ConsistentHomography(std::vector<cv::Point2f>& card, std::vector<cv::Point2f>& photo,
                             std::vector<int>& ids) {
    for (;;) {
        const cv::Mat h = cv::findHomography(card, photo, 0);
        if (h.empty() || ids.size() <= 2)
            return h;
        std::vector<cv::Point2f> mapped;
        cv::perspectiveTransform(card, mapped, h);
        std::size_t worst = 0;
        double worstError = 0.0, side = 0.0;
        for (std::size_t m = 0; m < ids.size(); ++m) {
            double error = 0.0;
            for (std::size_t k = 4 * m; k < 4 * m + 4; ++k)
                error = std::max(error, static_cast<double>(cv::norm(mapped[k] - photo[k])));
            side = std::max(side, static_cast<double>(cv::norm(photo[4 * m] - photo[4 * m + 1])));
            if (error > worstError) {
                worstError = error;
                worst = m;
            }
        }
        if (worstError <= 0.15 * side)
            return h;
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(worst));
        card.erase(card.begin() + static_cast<std::ptrdiff_t>(4 * worst),
                   card.begin() + static_cast<std::ptrdiff_t>(4 * worst + 4));
        photo.erase(photo.begin() + static_cast<std::ptrdiff_t>(4 * worst),
                    photo.begin() + static_cast<std::ptrdiff_t>(4 * worst + 4));
    }
}

/// A photo so dark that nothing can be seen in it: its brightest half percent below 32.
bool TooDarkToSee(const cv::Mat& gray) {
    int histogram[256] = {};
    for (int y = 0; y < gray.rows; ++y) {
        const std::uint8_t* row = gray.ptr<std::uint8_t>(y);
        for (int x = 0; x < gray.cols; ++x)
            ++histogram[row[x]];
    }
    const double top = 0.005 * gray.rows * gray.cols;
    double above = 0.0;
    for (int v = 255; v >= 32; --v)
        above += histogram[v];
    return above < top;
}

/*
 * The markers place the card to a pixel or so, and less well when only two or three of them
 * are found. The card's whole pattern, its patches and markers, then places it finely: the
 * photo, rectified with the markers' homography, is aligned with a picture of the burn the
 * layout describes by maximising their correlation (enhanced correlation coefficient, which
 * does not care how light or dark the photo is; the picture is turned into its negative when
 * the burn looks lighter than the card). The refinement is taken when it converges and moves
 * no corner by more than a twentieth of the card.
 */
void Refine(const cv::Mat& gray, const CardLayout& layout, FoundCard& found) {
    const double shrink = std::min(1.0, 480.0 / std::max(layout.width, layout.height));
    const int tw = std::max(16, static_cast<int>(layout.width * shrink));
    const int th = std::max(16, static_cast<int>(layout.height * shrink));
    // The burn the layout describes: 0 unburned .. 1 solid.
    const std::vector<std::uint8_t> card = CardGrayImage(layout);
    cv::Mat burn(layout.height, layout.width, CV_8U, const_cast<std::uint8_t*>(card.data()));
    cv::Mat templ;
    burn.convertTo(templ, CV_32F, layout.UnburnedGray() == 255 ? -1.0 / 255 : 1.0 / 255,
                   layout.UnburnedGray() == 255 ? 1.0 : 0.0);
    cv::resize(templ, templ, cv::Size(tw, th), 0, 0, cv::INTER_AREA);
    cv::GaussianBlur(templ, templ, cv::Size(), 1.0);
    // Template pixel (u, v) has its centre at card pixel ((u + ½) ÷ sx, (v + ½) ÷ sy).
    const double sx = static_cast<double>(tw) / layout.width;
    const double sy = static_cast<double>(th) / layout.height;
    const cv::Matx33d toCard(1 / sx, 0, 0.5 / sx, 0, 1 / sy, 0.5 / sy, 0, 0, 1);
    const auto& h = found.homography;
    const cv::Matx33d cardToPhoto(h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8]);
    const cv::Matx33d toPhoto = cv::Matx33d(1, 0, -0.5, 0, 1, -0.5, 0, 0, 1) * cardToPhoto * toCard;
    cv::Mat seen, rectified;
    cv::warpPerspective(gray, seen, cv::Mat(toPhoto), templ.size(),
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    seen.convertTo(rectified, CV_32F, 1.0 / 255);
    cv::Scalar mt, st, mr, sr;
    cv::meanStdDev(templ, mt, st);
    cv::meanStdDev(rectified, mr, sr);
    const double correlation = cv::mean((templ - mt[0]).mul(rectified - mr[0]))[0];
    if (correlation < 0.0)
        templ = 1.0 - templ;
    cv::Mat warp = cv::Mat::eye(3, 3, CV_32F);
    try {
        cv::findTransformECC(
            templ, rectified, warp, cv::MOTION_HOMOGRAPHY,
            cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 60, 1e-5),
            cv::noArray(), 3);
    } catch (const cv::Exception&) {
        return;  // no convergence: the markers' placement stands
    }
    cv::Matx33d w;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            w(r, c) = warp.at<float>(r, c);
    // Card pixel → template pixel centre coordinates → refined → photo.
    const cv::Matx33d refined = cardToPhoto * toCard * w * toCard.inv();
    FoundCard candidate = found;
    for (int k = 0; k < 9; ++k)
        candidate.homography[static_cast<std::size_t>(k)] = refined(k / 3, k % 3);
    const double cw = layout.width, ch = layout.height;
    candidate.outline = {candidate.Map(0, 0), candidate.Map(cw, 0), candidate.Map(cw, ch),
                         candidate.Map(0, ch)};
    const double size = std::hypot(found.outline[0].x - found.outline[2].x,
                                   found.outline[0].y - found.outline[2].y);
    for (std::size_t k = 0; k < 4; ++k) {
        if (std::hypot(candidate.outline[k].x - found.outline[k].x,
                       candidate.outline[k].y - found.outline[k].y) > size / 20.0)
            return;
    }
    found = candidate;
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

    const std::array<std::vector<cv::Point2f>, 4> markers = DetectMarkers(gray);
    std::vector<cv::Point2f> cardPoints, photoPoints;
    FoundCard found;
    std::vector<int> used;
    for (int id = 0; id < 4; ++id) {
        const auto& corners = markers[static_cast<std::size_t>(id)];
        if (corners.empty())
            continue;
        used.push_back(id);
        const auto onCard = MarkerCorners(layout, id);
        for (int k = 0; k < 4; ++k) {
            cardPoints.push_back(onCard[static_cast<std::size_t>(k)]);
            const cv::Point2f p = corners[static_cast<std::size_t>(k)];
            // Corners are given for pixel centres; the card's corners are pixel edges.
            photoPoints.emplace_back(static_cast<float>((p.x + 0.5) / scale),
                                     static_cast<float>((p.y + 0.5) / scale));
        }
    }
    if (used.empty())
        return fail(TooDarkToSee(gray) ? PhotoFailure::TooDark : PhotoFailure::NoCard);
    const cv::Mat h = ConsistentHomography(cardPoints, photoPoints, used);
    if (h.empty())
        return fail(PhotoFailure::NoCard);
    found.markersFound = static_cast<int>(used.size());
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
    Refine(GrayOf(photo), layout, found);
    return found;
}

}  // namespace halvorn
