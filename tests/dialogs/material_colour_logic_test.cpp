#include "dialogs/library/material_colour_logic.h"

#include <gtest/gtest.h>

#include "engine/noise_pattern.h"
#include "engine/surface_generated.h"
#include "engine/surface_picture.h"
#include "tests/dialogs/dialog_test_support.h"

namespace halvorn {
namespace {

using testing::Material;

TEST(MaterialColourLogic, ColourTextWithOnlyBrightness) {
    MaterialRecord m = Material("Wood", "Oak");
    m.colour = "B:0.5";
    const MaterialColourLogic logic(m);
    EXPECT_EQ(logic.Current(), (MaterialColour{0.5, 0, 0, 0, 0}));
    EXPECT_EQ(logic.Initial(), logic.Current());
    m.colour = "C:0.5,B:0.2";
    EXPECT_TRUE(MaterialColourLogic(m).Current().IsZero()) << "a text not starting with B:";
}

TEST(MaterialColourLogic, SliderPositionsAndValueTexts) {
    MaterialColourLogic logic(Material("Wood", "Oak"));
    logic.SetFromSlider(ColourRow::Green, -37);
    EXPECT_DOUBLE_EQ(logic.Current().green, -0.37);
    EXPECT_EQ(ColourValueText(logic.Current().green), "-0.37");
    EXPECT_EQ(logic.ColourText(), "B:0.000,C:0.000,R:0.000,G:-0.370,BL:0.000");
    EXPECT_EQ(ColourSliderPosition(logic.Current().green), -37);
    // Every slider position shows again at itself: position / 100 × 100 truncated.
    for (int p = kColourSliderMinimum; p <= kColourSliderMaximum; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(ColourSliderPosition(ColourValueForSlider(p)), p);
    }
    EXPECT_EQ(ColourSliderPosition(0.379), 37) << "truncated, not rounded";
    EXPECT_EQ(ColourSliderPosition(-0.379), -37);
    EXPECT_EQ(ColourSliderPosition(3.0), 100) << "a stored value past the end";
}

TEST(MaterialColourLogic, ResetAndResetToDefault) {
    MaterialRecord m = Material("Wood", "Oak");
    m.colour = "B:0.100,C:0.200,R:0.000,G:0.000,BL:0.000";
    MaterialColourLogic logic(m);
    logic.SetFromSlider(ColourRow::Red, 50);
    logic.Reset();
    EXPECT_EQ(logic.Current(), (MaterialColour{0.1, 0.2, 0, 0, 0}));

    MaterialRecord otherType = Material("Stone", "Oak", true);
    otherType.colour = "B:-0.9";
    MaterialRecord first = Material("Wood", "Oak", true);
    first.colour = "B:0.3,C:0,R:0.4";
    MaterialRecord second = first;
    second.colour = "B:0.9";
    EXPECT_TRUE(logic.ResetToDefault({otherType, first, second}));
    EXPECT_EQ(logic.Current(), (MaterialColour{0.3, 0, 0.4, 0, 0}));

    logic.Reset();
    EXPECT_FALSE(logic.ResetToDefault({otherType}));
    EXPECT_EQ(logic.Current(), logic.Initial());
}

TEST(MaterialColourLogic, ResetToDefaultReadsTheApplicationLibrary) {
    testing::TempFolder folder;
    const std::string path = folder.File("HV_ENU.mtl");
    testing::WriteText(path, testing::MaterialLibraryText({
                                 {"Wood", "Oak", false, "", 0, "B:0.700", ""},
                                 {"Wood", "Oak", true, "", 0, "B:0.200,C:-0.100", ""},
                             }));
    MaterialColourLogic logic(Material("Wood", "Oak"));
    EXPECT_TRUE(logic.ResetToDefault(path));
    EXPECT_EQ(logic.Current(), (MaterialColour{0.2, -0.1, 0, 0, 0}));
    EXPECT_FALSE(logic.ResetToDefault(folder.File("none.mtl")));
}

// --- Preview ---------------------------------------------------------------------------------

struct PreviewFixture : ::testing::Test {
    testing::TempFolder app;
    AppSettings settings;
    PreviewFixture() {
        settings.materialFolder = "MATERIAL/";
        testing::WriteMaterialPicture(app.Path() + "MATERIAL/grain.bmp");
    }
    MaterialRecord PictureMaterial() const {
        MaterialRecord m = Material("Wood", "Oak");
        m.image = "grain.bmp";
        return m;
    }
};

/// Every pixel of a rendered preview has this colour.
::testing::AssertionResult Uniform(const std::vector<std::uint8_t>& bgra, Bgr colour) {
    if (bgra.size() != static_cast<std::size_t>(kColourPreviewSize) * kColourPreviewSize * 4)
        return ::testing::AssertionFailure() << "size " << bgra.size();
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        if (bgra[i] != colour.blue || bgra[i + 1] != colour.green || bgra[i + 2] != colour.red ||
            bgra[i + 3] != 255)
            return ::testing::AssertionFailure()
                   << "pixel " << i / 4 << " is " << int(bgra[i]) << "," << int(bgra[i + 1]) << ","
                   << int(bgra[i + 2]) << "," << int(bgra[i + 3]);
    }
    return ::testing::AssertionSuccess();
}

struct PlainCase {
    const char* label;
    int imageType;
    MaterialColour colour;
    Bgr expected;
};

TEST_F(PreviewFixture, PlainSurfaces) {
    const PlainCase cases[] = {
        {"white, all zeros", 1, {}, {255, 255, 255}},
        {"black, all zeros", 2, {}, {0, 0, 0}},
        {"white, contrast -1", 1, {0, -1, 0, 0, 0}, {128, 128, 128}},
        // Blue tint 0.2 on black: 255 × 0.2 = 51 on blue, taken off the two others.
        {"black, blue tint", 2, {0, 0, 0, 0, 0.2}, {51, 0, 0}},
        {"white, brightness -0.5", 1, {-0.5, 0, 0, 0, 0}, {128, 128, 128}},
    };
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(c.label);
        MaterialRecord m = Material("Other", "Paper");
        m.imageType = c.imageType;
        const ColourPreview preview(m, settings, app.Path());
        EXPECT_FALSE(preview.PictureMissing());
        EXPECT_TRUE(Uniform(preview.Render(c.colour), c.expected));
    }
}

TEST_F(PreviewFixture, PictureGoesThroughTheSimulationsRecolouring) {
    const MaterialRecord m = PictureMaterial();
    const ColourPreview preview(m, settings, app.Path());
    ASSERT_FALSE(preview.PictureMissing());
    const std::string picture = app.Path() + "MATERIAL/grain.bmp";
    const MaterialColour colours[] = {
        {}, {0.2, 0, 0, 0, 0}, {0, 0.5, -0.3, 0.1, 0.4}, {-0.37, -0.2, 0, 0, 0}};
    for (const MaterialColour& colour : colours) {
        SCOPED_TRACE(FormatMaterialColour(colour));
        // The surface the final process simulates on: the recoloured copy of the picture.
        std::optional<SurfaceTexture> expected;
        AdjustedPictureFile copy;
        if (colour.AdjustsPicture()) {
            copy = WriteAdjustedMaterialPicture(picture, colour, app.Path());
            ASSERT_FALSE(copy.Empty());
            expected = LoadMaterialSurface(copy.Path());
        } else {
            expected = LoadMaterialSurface(picture);
        }
        ASSERT_TRUE(expected);
        const std::array<Bgr, 256> colourOf = TextureColours(*expected, settings.params);
        const std::vector<std::uint8_t> shown = preview.Render(colour);
        ASSERT_EQ(shown.size(), expected->indices.size() * 4);
        for (std::size_t i = 0; i < expected->indices.size(); i += 4099) {
            const Bgr c = colourOf[expected->indices[i]];
            ASSERT_EQ(shown[4 * i], c.blue) << i;
            ASSERT_EQ(shown[4 * i + 1], c.green) << i;
            ASSERT_EQ(shown[4 * i + 2], c.red) << i;
        }
    }
}

TEST_F(PreviewFixture, PictureWithContrastMinusOneIsFlat) {
    // The simulation's contrast factor is 0 at contrast -1: every colour becomes mid-gray.
    const ColourPreview preview(PictureMaterial(), settings, app.Path());
    EXPECT_TRUE(Uniform(preview.Render({0, -1, 0, 0, 0}), {128, 128, 128}));
    EXPECT_TRUE(Uniform(preview.Render({-0.51, -1, 0, 0, 0}), {0, 0, 0}))
        << "and brightness -0.51 takes that to black";
}

TEST_F(PreviewFixture, PictureOfTheUsersOwnInTheDataFolder) {
    // A calibrated material's picture is in the data folder, not beside the program.
    testing::TempFolder data;
    settings.dataFolder = data.Path();
    MaterialRecord m = PictureMaterial();
    m.image = "card-Oak.bmp";
    EXPECT_TRUE(ColourPreview(m, settings, app.Path()).PictureMissing());
    testing::WriteMaterialPicture(data.Path() + "MATERIAL/card-Oak.bmp");
    const ColourPreview preview(m, settings, app.Path());
    ASSERT_FALSE(preview.PictureMissing());
    EXPECT_EQ(preview.Render({}), ColourPreview(PictureMaterial(), settings, app.Path()).Render({}))
        << "the same picture as the application's grain.bmp";
}

TEST_F(PreviewFixture, MissingPictureGivesNoPreview) {
    MaterialRecord m = PictureMaterial();
    m.image = "missing.bmp";
    const ColourPreview preview(m, settings, app.Path());
    EXPECT_TRUE(preview.PictureMissing());
    EXPECT_TRUE(preview.Render({}).empty());
}

TEST_F(PreviewFixture, GeneratedSurfaceIsAdjustedLikeTheSimulations) {
    ProcessParameters p;
    p.surfaceSource = 1;
    p.surfaceColour[0] = 90;
    p.surfaceColour[1] = 140;
    p.surfaceColour[2] = 200;
    p.surfaceColour[3] = 10;
    p.surfaceColour[4] = 20;
    p.surfaceColour[5] = 30;
    MaterialRecord m = Material("Wood", "Generated");
    m.data = testing::Encoded(p);
    m.image = "missing.bmp";  // not read for a generated surface
    // The shipped noise pattern the generated surface takes its grain from.
    std::filesystem::copy_file(
        std::string(HALVORN_STAGE_DIR) + "/MATERIAL/" + settings.noisePatternName,
        app.Path() + "MATERIAL/" + settings.noisePatternName);
    const ColourPreview preview(m, settings, app.Path());
    EXPECT_FALSE(preview.PictureMissing());
    const MaterialColour colour{0.1, 0.3, 0, -0.2, 0};
    ProcessParameters adjusted = p;
    AdjustGeneratedSurfaceColour(adjusted, colour);
    const std::optional<NoisePattern> noise =
        LoadNoisePattern(app.Path() + "MATERIAL/" + settings.noisePatternName);
    ASSERT_TRUE(noise);
    const SurfaceTexture expected = GenerateSurface(adjusted, *noise, 1);
    const std::array<Bgr, 256> colourOf = TextureColours(expected, adjusted);
    const std::vector<std::uint8_t> shown = preview.Render(colour);
    ASSERT_EQ(shown.size(), expected.indices.size() * 4);
    for (std::size_t i = 0; i < expected.indices.size(); i += 997) {
        const Bgr c = colourOf[expected.indices[i]];
        ASSERT_EQ(shown[4 * i], c.blue) << i;
        ASSERT_EQ(shown[4 * i + 1], c.green) << i;
        ASSERT_EQ(shown[4 * i + 2], c.red) << i;
    }
    // And the adjustment shows: the zero colour gives another surface.
    EXPECT_NE(preview.Render({}), shown);
}

}  // namespace
}  // namespace halvorn
