#include <gtest/gtest.h>
#include <chrono>
#include <opencv2/imgcodecs.hpp>

#include "calibration/patch_measure.h"
#include "calibration_fixture.h"

namespace halvorn::testing {
namespace {

/// Mean and largest ΔE over the card's patches between two burns of it.
std::pair<double, double> CardDifference(const CardLayout& layout, const BgrImage& a,
                                         const BgrImage& b) {
    const LinearImage ca = LinearCells(a, 1), cb = LinearCells(b, 1);
    double sum = 0.0, largest = 0.0;
    int n = 0;
    for (const CardPatch& p : layout.patches) {
        const CardRect area = MeasuredArea(p.rect, 1);
        const int block = BlockCells(layout.dpi, 1);
        const double d = DeltaE(LinearRgbToLab(RobustMean(ca, area, block)),
                                LinearRgbToLab(RobustMean(cb, area, block)));
        sum += d;
        largest = std::max(largest, d);
        ++n;
    }
    return {sum / n, largest};
}

TEST(CalibrationRoundTrip, Experiment) {
    TempDir dir;
    BaseMaterial known = ShippedMaterial("Cherry with light vertical grain", dir);
    known.settings.params.markColours[0] = {40, 30, 60};
    known.settings.params.spotTable[0] = 1.8f;
    known.settings.params.responseTable[2] *= 2.0f;
    BaseMaterial base = ShippedMaterial("Cherry with light vertical grain", dir);
    const TestCard card = CardFor(base, 150.0f);
    const BgrImage burned = Burned(card, known);
    PhotoShot shot;
    shot.rotationDeg = 20;
    shot.tiltXDeg = 25;
    shot.gradient = 0.3;
    shot.vignette = 0.2;
    shot.light = {1.0, 0.9, 0.75};
    const auto t0 = std::chrono::steady_clock::now();
    const BgrImage photo = Photograph(burned, shot);
    if (std::getenv("DUMP")) {
        cv::imwrite("/tmp/h30-photo.png", cv::Mat(photo.height, photo.width, CV_8UC3,
                                                  const_cast<std::uint8_t*>(photo.pixels.data())));
        cv::imwrite("/tmp/h30-burned.png",
                    cv::Mat(burned.height, burned.width, CV_8UC3,
                            const_cast<std::uint8_t*>(burned.pixels.data())));
        cv::imwrite("/tmp/h30-engraved.png",
                    cv::Mat(card.engraved.height, card.engraved.width, CV_8UC1,
                            const_cast<std::uint8_t*>(card.engraved.rows.data())));
    }
    Calibration calibration(card.layout, base, false);
    ASSERT_TRUE(calibration.Prepare());
    EXPECT_TRUE(calibration.ChecksumMatches());
    const PhotoOutcome outcome = calibration.AddPhoto(photo, std::nullopt);
    ASSERT_EQ(outcome.failure, PhotoFailure::None);
    const auto result = calibration.Run();
    ASSERT_TRUE(result.has_value());
    const auto t1 = std::chrono::steady_clock::now();
    BaseMaterial recovered = base;
    recovered.settings.params = result->fit.params;
    const BgrImage again = Burned(card, recovered);
    const auto [mean, largest] = CardDifference(card.layout, burned, again);
    std::printf(
        "fit %.2f/%.2f -> %.2f/%.2f, evals %d, card %.2f/%.2f, %.0f ms, mark %d %d %d k %g g %g\n",
        result->fit.meanBefore, result->fit.largestBefore, result->fit.meanAfter,
        result->fit.largestAfter, result->fit.evaluations, mean, largest,
        std::chrono::duration<double, std::milli>(t1 - t0).count(), result->fit.values.mark[0],
        result->fit.values.mark[1], result->fit.values.mark[2], result->fit.values.darkness[0],
        result->fit.values.spotGrowth);
    EXPECT_LT(mean, 2.0);
    EXPECT_LT(largest, 5.0);
}

}  // namespace
}  // namespace halvorn::testing
