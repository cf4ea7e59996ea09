// The calibration dialog's logic: photographed test cards (simulated burns, "photographed" as the
// calibration's own tests do) found, measured and fitted, inline and on a worker turned by hand.
#include "session/core/calibration_dialog_logic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "calibration/calibration_text.h"
#include "calibration/card_files.h"
#include "engine/imaging/imaging.h"
#include "session/core/calibration_plot.h"
#include "session/core/session_text.h"
#include "tests/calibration/calibration_fixture.h"
#include "tests/session/post_queue.h"

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kTextFitFirst = 41693;
constexpr int kTextNameMissing = 41679;
constexpr int kTextWaitingForLayout = 41692;

void SavePhoto(const BgrImage& photo, const std::string& path) {
    const PixelView view{photo.pixels.data(), photo.width, photo.height,
                         static_cast<std::ptrdiff_t>(photo.width) * 3, PixelLayout::Bgr24};
    ASSERT_TRUE(SaveImageFile(path, view, SaveOptions{}).Ok()) << path;
}

PhotoShot ShotNumber(unsigned n) {
    PhotoShot shot;
    shot.rotationDeg = 20.0 + 45.0 * n;
    shot.tiltXDeg = 12.0;
    shot.tiltYDeg = -8.0;
    shot.gradient = 0.15;
    shot.seed = n + 1;
    return shot;
}

/// A card of the shipped cherry at 150 dpi with its layout file, two photos of its burn, a photo
/// without a card and a file that is no image.
class CalibrationDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base = ShippedMaterial("Cherry with light vertical grain", dir);
        card = CardFor(base, 150.0f);
        ASSERT_EQ(WriteCardFiles(card, dir.File("card.png"), layout), CardFileFailure::None);
        const BgrImage burned = Burned(card, base);
        SavePhoto(Photograph(burned, ShotNumber(0)), photos[0]);
        SavePhoto(Photograph(burned, ShotNumber(1)), photos[1]);
        SavePhoto(PhotographWithoutCard(ShotNumber(2)), noCard);
        std::ofstream(notAnImage) << "not an image";
        start.current = base;
        start.to.shippedLibrary = StageFolder() + "HV_ENU.mtl";
        start.to.userLibrary = dir.File("HV_ENU.mtl");
        fs::copy_file(start.to.shippedLibrary, start.to.userLibrary);
        start.to.dataFolder = dir.Path().string() + "/";
        start.folder = dir.Path().string();
    }

    /// Observations a fit of `photoCount` photos of the card compares.
    std::size_t PatchesOf(std::size_t photoCount) const {
        return (card.layout.patches.size() - 1) * photoCount;  // all but the white reference
    }

    TempDir dir;
    BaseMaterial base;
    TestCard card;
    CalibrationStart start;
    const std::string layout = dir.File("card.json");
    const std::string photos[2] = {dir.File("photo one.png"), dir.File("photo two.png")};
    const std::string noCard = dir.File("no card.png");
    const std::string notAnImage = dir.File("text.jpg");
};

TEST_F(CalibrationDialogTest, FindsTheCardAndFitsOnRequest) {
    CalibrationDialogLogic logic(start);
    logic.SetLayoutPath(layout);
    ASSERT_TRUE(logic.Layout()) << logic.LayoutProblem();
    EXPECT_FALSE(logic.CardDiffers());
    EXPECT_EQ(logic.Base().record.name, base.record.name) << "the card's own material";
    EXPECT_TRUE(logic.AddPhoto(photos[0]));
    EXPECT_FALSE(logic.AddPhoto(photos[0])) << "once";

    ASSERT_EQ(logic.Photos().size(), 1u);
    const CalibrationPhoto& photo = logic.Photos()[0];
    ASSERT_TRUE(photo.Measured()) << logic.PhotoText(0);
    EXPECT_EQ(logic.PhotoText(0), "card found (4 of 4 markers)");
    ASSERT_TRUE(photo.outcome->card);
    EXPECT_EQ(photo.preview.width, 900) << "small enough to be shown whole";
    for (const PhotoPoint& p : photo.outcome->card->outline) {
        EXPECT_GT(p.x, 0.0);
        EXPECT_LT(p.x * photo.previewScale, photo.preview.width);
        EXPECT_LT(p.y * photo.previewScale, photo.preview.height);
    }
    EXPECT_EQ(logic.AcceptProblem(), SessionText(kTextFitFirst));
    EXPECT_FALSE(logic.Result());

    ASSERT_TRUE(logic.CanFit());
    logic.Fit();
    ASSERT_TRUE(logic.Outcome());
    EXPECT_LT(logic.Outcome()->fit.meanAfter, 2.0);
    EXPECT_EQ(logic.Outcome()->fit.patches.size(), PatchesOf(1));
    EXPECT_EQ(logic.AcceptProblem(), SessionText(kTextNameMissing));
    logic.SetName(base.record.name);
    EXPECT_EQ(logic.AcceptProblem(),
              CalibrationText(texts::kShippedMaterialName, {base.record.name}));
    logic.SetName("My cherry");
    EXPECT_EQ(logic.AcceptProblem(), "");
    const std::optional<CalibrationResult> result = logic.Result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->type, "Wood") << "the base material's type when none is given";
    EXPECT_EQ(result->name, "My cherry");
    logic.SetType("Plywood");
    EXPECT_EQ(logic.Result()->type, "Plywood");
}

TEST_F(CalibrationDialogTest, PhotosBeforeTheLayoutWaitForIt) {
    CalibrationDialogLogic logic(start);
    logic.AddPhoto(photos[0]);
    EXPECT_FALSE(logic.Photos()[0].outcome);
    EXPECT_EQ(logic.PhotoText(0), SessionText(kTextWaitingForLayout));
    EXPECT_FALSE(logic.Photos()[0].preview.pixels.empty()) << "shown at once";
    EXPECT_FALSE(logic.CanFit());
    logic.SetLayoutPath(layout);
    EXPECT_TRUE(logic.Photos()[0].Measured()) << logic.PhotoText(0);
}

TEST_F(CalibrationDialogTest, FailuresSayWhatWentWrong) {
    const std::string broken = dir.File("broken.json");
    std::ofstream(broken) << "{\"not\": \"a layout\"}";
    {
        SCOPED_TRACE("photos");
        CalibrationDialogLogic logic(start);
        logic.SetLayoutPath(layout);
        logic.AddPhoto(noCard);
        logic.AddPhoto(notAnImage);
        EXPECT_EQ(logic.PhotoText(0), CalibrationText(texts::kNoCardFound));
        EXPECT_EQ(logic.PhotoText(1), CalibrationText(texts::kPhotoNotAnImage));
        EXPECT_FALSE(logic.CanFit());
        logic.AddPhoto(photos[0], 55.0f);
        EXPECT_TRUE(logic.Photos()[2].Measured()) << "a card of one row takes a power";
    }
    {
        SCOPED_TRACE("a layout that cannot be read");
        CalibrationDialogLogic logic(start);
        logic.SetLayoutPath(broken);
        EXPECT_FALSE(logic.Layout());
        EXPECT_NE(logic.LayoutProblem().find("layout cannot be read"), std::string::npos)
            << logic.LayoutProblem();
        EXPECT_EQ(logic.AcceptProblem(), logic.LayoutProblem());
        logic.AddPhoto(photos[0]);
        EXPECT_EQ(logic.PhotoText(0), SessionText(kTextWaitingForLayout));
        SCOPED_TRACE("then the right one");
        logic.SetLayoutPath(layout);
        EXPECT_TRUE(logic.LayoutProblem().empty());
        EXPECT_TRUE(logic.Photos()[0].Measured());
    }
}

TEST_F(CalibrationDialogTest, ChangesDropTheFitAndStartOverWhenAPhotoGoes) {
    CalibrationDialogLogic logic(start);
    logic.SetLayoutPath(layout);
    logic.AddPhoto(photos[0]);
    logic.AddPhoto(photos[1]);
    logic.Fit();
    ASSERT_TRUE(logic.Outcome());
    EXPECT_EQ(logic.Outcome()->fit.patches.size(), PatchesOf(2));

    logic.RemovePhoto(0);
    EXPECT_FALSE(logic.Outcome()) << "it fitted a photo that is gone";
    logic.Fit();
    ASSERT_TRUE(logic.Outcome());
    EXPECT_EQ(logic.Outcome()->fit.patches.size(), PatchesOf(1)) << "the photo left alone";

    logic.SetSurfaceFromCard(true);
    EXPECT_FALSE(logic.Outcome());
    EXPECT_TRUE(logic.Photos()[0].Measured());
    logic.Fit();
    ASSERT_TRUE(logic.Outcome());
    EXPECT_TRUE(logic.Outcome()->surface) << "a surface picture made from the card";

    logic.SetPhotoPower(0, 80.0f);
    EXPECT_FALSE(logic.Outcome());
    EXPECT_TRUE(logic.Photos()[0].Measured());
    logic.Fit();
    ASSERT_TRUE(logic.Outcome());
    ASSERT_EQ(logic.Outcome()->powers.size(), 1u);
    EXPECT_EQ(logic.Outcome()->powers[0].powerPercent, 80.0f) << "measured again at its power";
}

TEST_F(CalibrationDialogTest, OnAWorkerTheFitCanBeStoppedAndChangesWait) {
    PostQueue queue;
    CalibrationDialogLogic logic(start, queue.Post());
    std::vector<int> progress;
    logic.OnChanged([&] {
        if (logic.Activity() == CalibrationActivity::Fitting)
            progress.push_back(logic.Progress());
    });
    const auto idle = [&] { return logic.Activity() == CalibrationActivity::Idle; };
    logic.SetLayoutPath(layout);
    EXPECT_EQ(logic.Activity(), CalibrationActivity::Reading);
    logic.AddPhoto(photos[0]);  // taken up when the layout is read
    ASSERT_TRUE(queue.RunUntil(idle));
    ASSERT_TRUE(logic.Photos()[0].Measured()) << logic.PhotoText(0);

    logic.Fit();
    EXPECT_EQ(logic.Activity(), CalibrationActivity::Fitting);
    EXPECT_FALSE(logic.CanFit());
    logic.Stop();
    ASSERT_TRUE(queue.RunUntil(idle));
    EXPECT_FALSE(logic.Outcome());
    EXPECT_TRUE(logic.FitStopped());

    logic.Fit();
    ASSERT_TRUE(queue.RunUntil(idle));
    ASSERT_TRUE(logic.Outcome());
    EXPECT_FALSE(logic.FitStopped());
    ASSERT_FALSE(progress.empty());
    EXPECT_GT(progress.back(), 50);

    logic.Fit();
    logic.AddPhoto(photos[1]);  // while it fits
    ASSERT_TRUE(queue.RunUntil(idle));
    EXPECT_FALSE(logic.Outcome()) << "the fit was of one photo; there are two now";
    EXPECT_TRUE(logic.Photos()[1].Measured());
}

TEST_F(CalibrationDialogTest, ClosingWhileItWorksLeavesNothingBehind) {
    PostQueue queue;
    int changes = 0;
    {
        CalibrationDialogLogic logic(start, queue.Post());
        logic.OnChanged([&] { ++changes; });
        logic.SetLayoutPath(layout);
        logic.AddPhoto(photos[0]);
        changes = 0;
    }  // stops the work and waits for it
    queue.RunPosted();
    EXPECT_EQ(changes, 0);
}

TEST(CalibrationPlot, TheWedgeOfEachPowerStepByStep) {
    CardLayout layout;
    layout.steps = 3;
    layout.patches = {{PatchRole::WhiteReference, 0, 0, 255, {}},
                      {PatchRole::Wedge, 0, 0, 255, {}},
                      {PatchRole::Wedge, 0, 1, 128, {}},
                      {PatchRole::Wedge, 0, 2, 0, {}},
                      {PatchRole::Solid, 0, 0, 0, {}},
                      {PatchRole::Wedge, 1, 0, 255, {}},
                      {PatchRole::Wedge, 1, 2, 0, {}}};
    CalibrationOutcome outcome;
    outcome.powers = {{40.0f, 80.0f}, {70.0f, 80.0f}};
    const auto lab = [](double l) { return Lab{l, 0.0, 0.0}; };
    const auto compare = [&](int patch, int power, double m, double b, double a) {
        outcome.fit.patches.push_back({patch, power, lab(m), lab(b), lab(a)});
    };
    compare(3, 0, 30, 20, 31);
    compare(1, 0, 71, 69, 70);
    compare(2, 0, 50, 40, 49);
    compare(2, 0, 54, 44, 53);  // a second photo of the same step: the mean
    compare(4, 0, 12, 8, 11);   // the solid patch is no step of the wedge
    compare(5, 1, 69, 68, 69);
    compare(6, 1, 14, 25, 15);
    const CalibrationPlot plot = PlotOf(layout, outcome);
    EXPECT_EQ(plot.steps, 3);
    ASSERT_EQ(plot.curves.size(), 2u);
    EXPECT_EQ(plot.curves[0].power.powerPercent, 40.0f);
    EXPECT_EQ(plot.curves[0].steps, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(plot.curves[0].measured, (std::vector<double>{71, 52, 30}));
    EXPECT_EQ(plot.curves[0].before, (std::vector<double>{69, 42, 20}));
    EXPECT_EQ(plot.curves[0].after, (std::vector<double>{70, 51, 31}));
    EXPECT_EQ(plot.curves[1].steps, (std::vector<int>{0, 2}))
        << "a step not photographed is left out";
    EXPECT_EQ(plot.lowL, 10.0);
    EXPECT_EQ(plot.highL, 80.0);
    EXPECT_TRUE(PlotOf(layout, CalibrationOutcome{}).curves.empty());
}

TEST(ReducedPhoto, AveragesDownToTheLongestSide) {
    BgrImage photo;
    photo.width = 4000;
    photo.height = 1000;
    photo.pixels.resize(static_cast<std::size_t>(photo.width) * photo.height * 3);
    for (int y = 0; y < photo.height; ++y) {
        for (int x = 0; x < photo.width; ++x) {
            std::uint8_t* p = photo.Row(y) + x * 3;
            p[0] = (x + y) % 2 ? 200 : 100;  // a checkerboard averages to 150
            p[1] = static_cast<std::uint8_t>(x * 255 / (photo.width - 1));
            p[2] = 7;
        }
    }
    double scale = 0.0;
    const BgrImage small = ReducedPhoto(photo, 1000, &scale);
    EXPECT_EQ(small.width, 1000);
    EXPECT_EQ(small.height, 250);
    EXPECT_DOUBLE_EQ(scale, 0.25);
    EXPECT_EQ(small.Row(100)[3 * 500], 150);
    EXPECT_EQ(small.Row(100)[3 * 500 + 2], 7);
    EXPECT_NEAR(small.Row(0)[3 * 999 + 1], 255, 1);
    EXPECT_NEAR(small.Row(0)[1], 0, 1);
}

}  // namespace
}  // namespace halvorn::testing
