#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "calibration/calibration_text.h"
#include "calibration/patch_measure.h"
#include "calibration_fixture.h"

namespace halvorn::testing {
namespace {

/// The card's resolution in these tests: small cards, same dots (the simulation's dot is
/// measured in pixels).
constexpr float kDpi = 150.0f;

/// The card burned into `material`, every row at `power` when given.
BgrImage BurnedAt(const TestCard& card, const BaseMaterial& material,
                  std::optional<float> power = std::nullopt) {
    TestCard at = card;
    if (power) {
        for (PowerRow& row : at.layout.rows)
            row.powerPercent = *power;
    }
    return Burned(at, material);
}

struct CardDifference {
    double mean = 0.0;
    double largest = 0.0;
};

/// ΔE between two burns of the card over every patch, each measured as the calibration
/// measures it.
CardDifference Difference(const CardLayout& layout, const BgrImage& a, const BgrImage& b) {
    const LinearImage ca = LinearCells(a, 1), cb = LinearCells(b, 1);
    const int block = BlockCells(layout.dpi, 1);
    CardDifference d;
    for (const CardPatch& p : layout.patches) {
        const CardRect area = MeasuredArea(p.rect, 1);
        const double e = DeltaE(LinearRgbToLab(RobustMean(ca, area, block)),
                                LinearRgbToLab(RobustMean(cb, area, block)));
        d.mean += e;
        d.largest = std::max(d.largest, e);
    }
    d.mean /= static_cast<double>(layout.patches.size());
    return d;
}

/// A shipped material with other values for what the calibration fits.
BaseMaterial Altered(BaseMaterial m, std::array<std::uint8_t, 3> mark, float responseScale,
                     float growth) {
    ProcessParameters& p = m.settings.params;
    p.markModel = 2;
    p.markColours[0] = mark;
    for (int k = 2; k < p.responseCount; k += 2)
        p.responseTable[static_cast<std::size_t>(k)] *= responseScale;
    p.spotTable[0] = growth;
    return m;
}

struct RoundTrip {
    const char* name;
    const char* material;
    /// The material burned (from the shipped one) and the one the calibration starts from.
    std::function<BaseMaterial(BaseMaterial)> known;
    std::function<BaseMaterial(BaseMaterial)> base;
    std::vector<float> rowPowers;    ///< a card of several rows
    std::vector<float> photoPowers;  ///< one photo per power ("@POWER"); empty: one photo
    PhotoShot shot;
};

PhotoShot Shot(double rotation, double tiltX, double tiltY, double gradient,
               std::array<double, 3> light, unsigned seed) {
    PhotoShot s;
    s.rotationDeg = rotation;
    s.tiltXDeg = tiltX;
    s.tiltYDeg = tiltY;
    s.gradient = gradient;
    s.gradientDeg = 30.0 * seed;
    s.vignette = 0.25;
    s.light = light;
    s.seed = seed;
    return s;
}

BaseMaterial Same(BaseMaterial m) {
    return m;
}

const RoundTrip kRoundTrips[] = {
    {"ShippedCherryFromItself",
     "Cherry with light vertical grain",
     Same,
     Same,
     {},
     {},
     Shot(17, 20, 0, 0.3, {1.0, 0.9, 0.8}, 1)},
    {"ShippedCherryFromOtherValues",
     "Cherry with light vertical grain",
     Same,
     [](BaseMaterial m) {
         return Altered(m, {120, 90, 60}, 0.4f, 0.9f);
     },
     {},
     {},
     Shot(-105, 0, 28, 0.35, {0.9, 1.0, 1.1}, 2)},
    {"ShippedMdfDarkening",
     "MDF",
     Same,
     [](BaseMaterial m) {
         return Altered(m, {70, 50, 30}, 2.0f, 1.5f);
     },
     {},
     {},
     Shot(200, -25, 10, 0.25, {1.0, 0.95, 0.85}, 3)},
    {"ShippedGraniteLightMarks",
     "Black Granite",
     Same,
     [](BaseMaterial m) {
         return Altered(m, {150, 150, 150}, 0.6f, 1.3f);
     },
     {},
     {},
     Shot(75, 15, -20, 0.3, {1.0, 1.0, 1.0}, 4)},
    {"ShippedBasswoodGeneratedSurface",
     "Basswood",
     Same,
     [](BaseMaterial m) {
         return Altered(m, {40, 30, 20}, 1.5f, 1.0f);
     },
     {},
     {},
     Shot(310, 22, 12, 0.3, {1.05, 1.0, 0.9}, 5)},
    {"MadeUpPurpleMarkOnCherry",
     "Cherry with light vertical grain",
     [](BaseMaterial m) {
         return Altered(m, {40, 30, 60}, 2.0f, 1.8f);
     },
     Same,
     {},
     {},
     Shot(20, 25, 0, 0.3, {1.0, 0.9, 0.75}, 6)},
    {"MadeUpFaintBurnOnMaple",
     "Hard Maple",
     [](BaseMaterial m) {
         return Altered(m, {150, 110, 70}, 0.3f, 0.8f);
     },
     Same,
     {},
     {},
     Shot(-40, -15, -25, 0.2, {1.0, 1.0, 1.0}, 7)},
    {"MadeUpThreePowersOnOneCard",
     "Birch Plywood",
     [](BaseMaterial m) {
         return Altered(m, {60, 40, 20}, 1.3f, 1.4f);
     },
     [](BaseMaterial m) {
         return Altered(m, {100, 80, 60}, 0.5f, 1.0f);
     },
     {30, 60, 90},
     {},
     Shot(160, 18, 18, 0.3, {1.0, 0.92, 0.85}, 8)},
    {"MadeUpTwoPhotosAtTwoPowers",
     "Red Alder",
     [](BaseMaterial m) {
         return Altered(m, {50, 30, 25}, 1.0f, 1.2f);
     },
     [](BaseMaterial m) {
         return Altered(m, {90, 60, 40}, 0.5f, 1.0f);
     },
     {},
     {35, 80},
     Shot(95, 10, -28, 0.3, {1.0, 1.0, 0.9}, 9)},
};

void PrintTo(const RoundTrip& trip, std::ostream* out) {
    *out << trip.name;
}

class CalibrationRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CalibrationRoundTrip, RecoveredMaterialSimulatesTheCardAsTheKnownOne) {
    const RoundTrip& c = GetParam();
    TempDir dir;
    const BaseMaterial known = c.known(ShippedMaterial(c.material, dir));
    const BaseMaterial base = c.base(ShippedMaterial(c.material, dir));
    const TestCard card = CardFor(base, kDpi, c.rowPowers);
    Calibration calibration(card.layout, base, false);
    ASSERT_TRUE(calibration.Prepare());
    ASSERT_TRUE(calibration.ChecksumMatches());

    std::vector<std::optional<float>> powers(c.photoPowers.begin(), c.photoPowers.end());
    if (powers.empty())
        powers.push_back(std::nullopt);
    for (std::size_t i = 0; i < powers.size(); ++i) {
        PhotoShot shot = c.shot;
        shot.seed += static_cast<unsigned>(i) * 11;
        shot.rotationDeg += 37.0 * static_cast<double>(i);
        const BgrImage photo = Photograph(BurnedAt(card, known, powers[i]), shot);
        const PhotoOutcome outcome = calibration.AddPhoto(photo, powers[i]);
        ASSERT_EQ(outcome.failure, PhotoFailure::None) << PhotoFailureText(outcome.failure);
    }
    const std::optional<CalibrationOutcome> result = calibration.Run();
    ASSERT_TRUE(result.has_value());
    BaseMaterial recovered = base;
    recovered.settings.params = result->params;
    EXPECT_LT(result->fit.meanAfter, 2.0);
    for (const std::optional<float>& power : powers) {
        SCOPED_TRACE(power ? *power : card.layout.rows[0].powerPercent);
        const CardDifference d =
            Difference(card.layout, BurnedAt(card, known, power), BurnedAt(card, recovered, power));
        EXPECT_LT(d.mean, 2.0);
        EXPECT_LT(d.largest, 5.0);
        const std::string at = power ? std::to_string(static_cast<int>(*power)) : "";
        RecordProperty("meanDeltaE" + at, std::to_string(d.mean));
        RecordProperty("largestDeltaE" + at, std::to_string(d.largest));
    }
}

SurfaceTexture TextureOf(const SurfacePicture& picture) {
    SurfaceTexture texture;
    texture.indices = picture.indices;
    for (std::size_t i = 0; i < 256; ++i)
        texture.palette[i] = PaletteEntry{picture.palette[i].blue, picture.palette[i].green,
                                          picture.palette[i].red, 0};
    return texture;
}

/*
 * With a surface picture made from the card, the grain under each patch is not the grain the
 * material's own picture lays there, so the burns are compared on the new picture: the fitted
 * values against the known ones, both simulated on it. The picture keeps the colour of the card
 * as photographed, as bright as the light on it: under even light it is the material's colour
 * where it was taken, the white reference.
 */
TEST(CalibrationSurfaceFromCard, FitsOnThePictureMadeOfTheCard) {
    TempDir dir;
    const BaseMaterial known = ShippedMaterial("Bamboo", dir);
    const BaseMaterial base = Altered(ShippedMaterial("Bamboo", dir), {90, 60, 40}, 0.7f, 1.1f);
    const TestCard card = CardFor(base, kDpi);
    Calibration calibration(card.layout, base, true);
    ASSERT_TRUE(calibration.Prepare());
    const BgrImage burned = Burned(card, known);
    PhotoShot even = Shot(-160, 20, 5, 0.0, {1.0, 1.0, 1.0}, 10);
    even.vignette = 0.0;
    const PhotoOutcome outcome = calibration.AddPhoto(Photograph(burned, even), std::nullopt);
    ASSERT_EQ(outcome.failure, PhotoFailure::None) << PhotoFailureText(outcome.failure);
    const std::optional<CalibrationOutcome> result = calibration.Run();
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->surface.has_value());
    EXPECT_EQ(result->params.surfaceSource, 0);
    EXPECT_EQ(result->params.tintEnabled, 0);

    const CardSimulator onPicture(card.engraved, TextureOf(*result->surface));
    ProcessParameters knownValues = FitStart(card.layout.params, known.settings.params);
    knownValues.tintEnabled = 0;
    knownValues.surfaceSource = 0;
    const BgrImage asKnown = SimulateCard(onPicture, card.layout, knownValues);
    const BgrImage asFitted =
        SimulateCard(onPicture, card.layout, FitStart(card.layout.params, result->params));
    const CardDifference d = Difference(card.layout, asKnown, asFitted);
    EXPECT_LT(d.mean, 2.0);
    EXPECT_LT(d.largest, 5.0);
    RecordProperty("meanDeltaE", std::to_string(d.mean));
    RecordProperty("largestDeltaE", std::to_string(d.largest));

    // The picture is the white reference mirrored to fill it: the colours of both agree.
    const LinearImage truth = LinearCells(burned, 1);
    const Lab reference = LinearRgbToLab(RobustMean(
        truth, MeasuredArea(card.layout.WhiteReference()->rect, 1), BlockCells(kDpi, 1)));
    double sum[3] = {0, 0, 0};
    const auto& linear = SrgbByteToLinear();
    for (const std::uint8_t index : result->surface->indices) {
        const Bgr& c = result->surface->palette[index];
        sum[0] += linear[c.red];
        sum[1] += linear[c.green];
        sum[2] += linear[c.blue];
    }
    const double n = static_cast<double>(result->surface->indices.size());
    const Lab pic = LinearRgbToLab(LinearRgb{sum[0] / n, sum[1] / n, sum[2] / n});
    EXPECT_LT(DeltaE(pic, reference), 2.0);
}

/*
 * The window runs the fit on a worker thread and offers to cancel it: a fit asked to stop gives
 * nothing and leaves the photos in place, so that it can be run again; a fit that runs reports
 * its progress in order up to 100.
 */
TEST(CalibrationRun, StopsWhenAskedAndReportsItsProgress) {
    TempDir dir;
    const BaseMaterial base = ShippedMaterial("Cherry with light vertical grain", dir);
    const TestCard card = CardFor(base, kDpi);
    Calibration calibration(card.layout, base, false);
    ASSERT_TRUE(calibration.Prepare());
    const PhotoOutcome added = calibration.AddPhoto(
        Photograph(Burned(card, base), Shot(10, 5, 0, 0.1, {1, 1, 1}, 3)), std::nullopt);
    ASSERT_EQ(added.failure, PhotoFailure::None) << PhotoFailureText(added.failure);

    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_FALSE(calibration.Run(cancelled.get_token()).has_value());

    // Stopped in the middle: at the first report past the coarse search's start.
    std::stop_source midway;
    int reportsAfterStop = 0;
    EXPECT_FALSE(calibration
                     .Run(midway.get_token(),
                          [&](int percent) {
                              if (midway.stop_requested())
                                  ++reportsAfterStop;
                              if (percent > 0)
                                  midway.request_stop();
                          })
                     .has_value());
    EXPECT_LE(reportsAfterStop, 1) << "the fit ends at its next step";

    std::vector<int> reports;
    const std::optional<CalibrationOutcome> outcome =
        calibration.Run({}, [&](int percent) { reports.push_back(percent); });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_LT(outcome->fit.meanAfter, 2.0);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_GE(reports.front(), 0);
    EXPECT_EQ(reports.back(), 100);
}

INSTANTIATE_TEST_SUITE_P(Materials, CalibrationRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvorn::testing
