#include <gtest/gtest.h>

#include <cmath>

#include "calibration/calibration_text.h"
#include "calibration/photo_measure.h"
#include "calibration_fixture.h"

namespace halvorn::testing {
namespace {

constexpr float kDpi = 150.0f;

/// Photo n of a series: every turn, perspective up to 30° in every direction, uneven and
/// coloured light, blur, noise and JPEG at quality 85.
PhotoShot NthShot(int n) {
    PhotoShot s;
    s.seed = static_cast<unsigned>(100 + n);
    s.rotationDeg = std::fmod(n * 47.3, 360.0);
    const double tilt = 30.0 * (n % 7) / 6.0;
    const double direction = n * 1.1;
    s.tiltXDeg = tilt * std::cos(direction);
    s.tiltYDeg = tilt * std::sin(direction);
    s.fill = 0.6 + 0.25 * ((n * 5) % 11) / 10.0;
    s.offsetX = 0.04 * ((n % 5) - 2) * (1.0 - s.fill) * 4.0;
    s.offsetY = 0.03 * ((n % 3) - 1) * (1.0 - s.fill) * 4.0;
    s.gradient = 0.1 + 0.3 * (n % 4) / 3.0;
    s.gradientDeg = n * 83.0;
    s.vignette = 0.3 * (n % 3) / 2.0;
    s.light = {1.0, 1.0 - 0.05 * (n % 3), 1.0 - 0.1 * (n % 4)};
    s.exposure = 0.8 + 0.1 * (n % 4);
    s.blurSigma = 0.4 + 0.3 * (n % 4);
    s.noise = 1.0 + 0.5 * (n % 4);
    s.width = n % 2 ? 900 : 1200;
    s.height = n % 2 ? 1200 : 900;
    return s;
}

struct Card {
    BaseMaterial material;
    TestCard card;
    BgrImage burned;
};

TEST(CardFinding, FindsAndMeasuresTheCardInEveryOneOfFiftyPhotos) {
    TempDir dir;
    std::vector<Card> cards;
    for (const char* name : {"Cherry with light vertical grain", "Black Granite", "MDF"}) {
        Card c;
        c.material = ShippedMaterial(name, dir);
        c.card = CardFor(c.material, kDpi);
        c.burned = Burned(c.card, c.material);
        cards.push_back(std::move(c));
    }
    int found = 0;
    for (int n = 0; n < 50; ++n) {
        const Card& c = cards[static_cast<std::size_t>(n) % cards.size()];
        SCOPED_TRACE(::testing::Message() << "photo " << n << " of " << c.material.record.name);
        std::array<PhotoPoint, 4> truth;
        const BgrImage photo = Photograph(c.burned, NthShot(n), &truth);
        PhotoFailure failure = PhotoFailure::None;
        const std::optional<FoundCard> card = FindCard(photo, c.card.layout, &failure);
        ASSERT_TRUE(card.has_value()) << PhotoFailureText(failure);
        // The outline within a hundredth of the card's size in the photo.
        const double size = std::hypot(truth[0].x - truth[2].x, truth[0].y - truth[2].y);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(card->outline[k].x, truth[k].x, 0.01 * size) << "corner " << k;
            EXPECT_NEAR(card->outline[k].y, truth[k].y, 0.01 * size) << "corner " << k;
        }
        const std::optional<PhotoMeasurement> m =
            MeasurePhoto(photo, *card, c.card.layout, BaseSurface(c.material),
                         FitStart(c.card.layout.params, c.material.settings.params),
                         SurfaceReference::Texture, &failure);
        EXPECT_TRUE(m.has_value()) << PhotoFailureText(failure);
        found += m ? 1 : 0;
    }
    EXPECT_EQ(found, 50);
    RecordProperty("cardsFound", found);
}

/// What a photo is changed into, and what the calibration says of it.
struct BadPhoto {
    const char* name;
    std::function<BgrImage(const BgrImage& burned, const CardLayout& layout)> make;
    PhotoFailure expected;
};

BgrImage Shoot(const BgrImage& burned, const std::function<void(PhotoShot&)>& change) {
    PhotoShot shot = NthShot(3);
    change(shot);
    return Photograph(burned, shot);
}

/// The card's rectangle painted with the colour of its pixel at (x, y).
BgrImage Painted(BgrImage card, CardRect r, int x, int y) {
    const std::uint8_t* c = card.Row(y) + 3 * x;
    const std::array<std::uint8_t, 3> colour{c[0], c[1], c[2]};
    for (int v = r.y; v < r.y + r.height; ++v)
        for (int u = r.x; u < r.x + r.width; ++u)
            std::copy(colour.begin(), colour.end(), card.Row(v) + 3 * u);
    return card;
}

const BadPhoto kBadPhotos[] = {
    {"NoCard", [](const BgrImage&, const CardLayout&) { return PhotographWithoutCard(NthShot(3)); },
     PhotoFailure::NoCard},
    {"OneMarkerLeft",
     [](const BgrImage& burned, const CardLayout& layout) {
         BgrImage card = burned;
         for (std::size_t m = 1; m < 4; ++m)
             card = Painted(card, layout.markers[m].rect, 2, 2);
         return Shoot(card, [](PhotoShot&) {});
     },
     PhotoFailure::NoCard},
    {"PartlyOutside",
     [](const BgrImage& burned, const CardLayout&) {
         return Shoot(burned, [](PhotoShot& s) { s.offsetX = 0.3; });
     },
     PhotoFailure::PartlyOutside},
    {"TooDark",
     [](const BgrImage& burned, const CardLayout&) {
         return Shoot(burned, [](PhotoShot& s) { s.exposure = 0.004; });
     },
     PhotoFailure::TooDark},
    {"Overexposed",
     [](const BgrImage& burned, const CardLayout&) {
         return Shoot(burned, [](PhotoShot& s) { s.exposure = 4.0; });
     },
     PhotoFailure::TooBright},
    {"WhiteReferenceBurned",
     [](const BgrImage& burned, const CardLayout& layout) {
         const CardPatch& solid = layout.patches.back();
         return Shoot(
             Painted(burned, layout.WhiteReference()->rect, solid.rect.x + solid.rect.width / 2,
                     solid.rect.y + solid.rect.height / 2),
             [](PhotoShot&) {});
     },
     PhotoFailure::WhiteReferenceBurned},
};

class BadPhotos : public ::testing::TestWithParam<BadPhoto> {};

TEST_P(BadPhotos, SayWhatWentWrong) {
    TempDir dir;
    const BaseMaterial material = ShippedMaterial("Cherry with light vertical grain", dir);
    const TestCard card = CardFor(material, kDpi);
    Calibration calibration(card.layout, material, false);
    ASSERT_TRUE(calibration.Prepare());
    const BgrImage photo = GetParam().make(Burned(card, material), card.layout);
    EXPECT_EQ(calibration.AddPhoto(photo, std::nullopt).failure, GetParam().expected);
    EXPECT_FALSE(calibration.Run().has_value());
}

INSTANTIATE_TEST_SUITE_P(Photos, BadPhotos, ::testing::ValuesIn(kBadPhotos),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadPhotos, CardWithUnburnedPatchesShowsNoBurn) {
    TempDir dir;
    const BaseMaterial material = ShippedMaterial("Cherry with light vertical grain", dir);
    const TestCard card = CardFor(material, kDpi);
    BgrImage burned = Burned(card, material);
    const CardRect white = card.layout.WhiteReference()->rect;
    for (const CardPatch& p : card.layout.patches)
        burned = Painted(burned, p.rect, white.x + white.width / 2, white.y + white.height / 2);
    Calibration calibration(card.layout, material, false);
    ASSERT_TRUE(calibration.Prepare());
    const BgrImage photo = Photograph(burned, NthShot(5));
    EXPECT_EQ(calibration.AddPhoto(photo, std::nullopt).failure, PhotoFailure::NoBurn);
}

TEST(BadPhotos, FailuresHaveTheirTexts) {
    EXPECT_EQ(PhotoFailureText(PhotoFailure::NoCard), "no card found");
    EXPECT_EQ(PhotoFailureText(PhotoFailure::PartlyOutside), "card partly outside the photo");
    EXPECT_EQ(PhotoFailureText(PhotoFailure::TooDark), "too dark");
    EXPECT_EQ(PhotoFailureText(PhotoFailure::WhiteReferenceBurned),
              "the white reference is burned");
    EXPECT_EQ(PhotoFailureText(PhotoFailure::None), "");
}

}  // namespace
}  // namespace halvorn::testing
