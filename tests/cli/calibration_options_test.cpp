#include "cli/calibration_options.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/engine/test_files.h"

namespace halvorn::cli {
namespace {

TEST(CalibrationOptions, CardSizesWithTheirUnits) {
    struct Row {
        const char* text;
        std::optional<CardSizeMm> size;
    };
    const Row rows[] = {
        {"80x50mm", CardSizeMm{80, 50}},
        {"8x5cm", CardSizeMm{80, 50}},
        {"2.5X2IN", CardSizeMm{63.5, 50.8}},
        {"80x50", std::nullopt},
        {"80mm", std::nullopt},
        {"0x50mm", std::nullopt},
        {"x50mm", std::nullopt},
        {"80x-5mm", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const std::optional<CardSizeMm> size = ParseCardSize(r.text);
        ASSERT_EQ(size.has_value(), r.size.has_value());
        if (size) {
            EXPECT_NEAR(size->width, r.size->width, 1e-4);
            EXPECT_NEAR(size->height, r.size->height, 1e-4);
        }
    }
}

TEST(CalibrationOptions, APhotoNamesThePowerAfterItsLastAt) {
    testing::TempDir dir;
    const std::string literal = dir.File("shot@50");
    std::ofstream(literal) << "x";
    struct Row {
        std::string argument;
        std::string path;
        std::optional<float> power;
    };
    const Row rows[] = {
        {"card.jpg@55", "card.jpg", 55.0f},
        {"me@home/card.jpg@12.5", "me@home/card.jpg", 12.5f},
        {"card.jpg", "card.jpg", std::nullopt},
        {"card.jpg@0", "card.jpg@0", std::nullopt},      // no power of a burn
        {"card.jpg@120", "card.jpg@120", std::nullopt},  // beyond 100 percent
        {"card.jpg@high", "card.jpg@high", std::nullopt},
        {literal, literal, std::nullopt},  // a file of that very name
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.argument);
        const CalibrationSettings::Photo photo = ParsePhotoArgument(r.argument);
        EXPECT_EQ(photo.path, r.path);
        EXPECT_EQ(photo.power, r.power);
    }
}

TEST(CalibrationOptions, TheLayoutGoesBesideTheCard) {
    const auto card = ParseCardArguments({"card", "--out", "cards/birch.png", "--powers", "20,40"});
    ASSERT_TRUE(card.ok) << card.error;
    EXPECT_EQ(card.options.layout, "cards/birch.json");
    EXPECT_EQ(card.options.powers, (std::vector<float>{20.0f, 40.0f}));
    const auto calibrate =
        ParseCalibrateArguments({"calibrate", "a.jpg@30", "b.jpg", "--layout=c.json", "--name", "N",
                                 "--surface", "--json"});
    ASSERT_TRUE(calibrate.ok) << calibrate.error;
    EXPECT_EQ(calibrate.options.calibration.photos.size(), 2u);
    EXPECT_TRUE(calibrate.options.calibration.surfaceFromCard);
    EXPECT_TRUE(calibrate.options.json);
    EXPECT_EQ(calibrate.options.calibration.layoutPath, "c.json");
    EXPECT_FALSE(ParseCalibrateArguments(
                     {"calibrate", "a.jpg", "--layout", "c.json", "--name", "N", "--name", "M"})
                     .ok);
}

}  // namespace
}  // namespace halvorn::cli
