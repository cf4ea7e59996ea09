// The Make Test Card dialog's arithmetic, and the G-code of a card whose rows burn at powers of
// their own, read back through GRBL's rules.
#include "session/core/test_card.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "calibration/card_files.h"
#include "tests/calibration/calibration_fixture.h"
#include "tests/gcode/gcode_fixture.h"

namespace halvorn::testing {
namespace {

TestCardStart StartAt(float power, SizeUnit unit = SizeUnit::Millimetres, float dpi = 300.0f) {
    TestCardStart start;
    start.powerPercent = power;
    start.unit = unit;
    start.dpi = dpi;
    return start;
}

struct RowCase {
    const char* name;
    float first;
    int rows;
    std::vector<float> expected;
};

TEST(TestCardLogic, FurtherRowsGetDistinctPowersAroundTheFirst) {
    const RowCase cases[] = {
        {"middle power", 40.0f, 3, {40, 30, 50}},
        {"full power: nothing above 100", 100.0f, 5, {100, 75, 50, 25, 13}},
        {"the least power: whole steps above it", 1.0f, 5, {1, 2, 3, 4, 5}},
        {"a fraction is rounded", 62.4f, 2, {62, 47}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestCardLogic logic(StartAt(c.first));
        EXPECT_EQ(logic.Rows(), 1);
        EXPECT_FALSE(logic.Gcode());
        logic.SetRows(c.rows);
        std::vector<float> powers;
        for (int r = 0; r < logic.Rows(); ++r)
            powers.push_back(logic.Power(r));
        EXPECT_EQ(powers, c.expected);
    }
}

TEST(TestCardLogic, SeveralRowsNeedTheGcode) {
    TestCardLogic logic(StartAt(40.0f));
    logic.SetRows(9);
    EXPECT_EQ(logic.Rows(), kMaxPowerRows);
    EXPECT_TRUE(logic.Gcode());
    EXPECT_TRUE(logic.GcodeLocked());
    logic.SetGcode(false);
    EXPECT_TRUE(logic.Gcode()) << "an image burns at one power";
    EXPECT_TRUE(logic.Options().gcode);
    logic.SetRows(1);
    EXPECT_FALSE(logic.GcodeLocked());
    EXPECT_FALSE(logic.Gcode()) << "the choice made while it was locked";
    logic.SetGcode(true);
    EXPECT_TRUE(logic.Options().gcode);
    EXPECT_EQ(logic.Options().powers, std::vector<float>{40.0f});
}

struct SizeCase {
    const char* name;
    SizeUnit unit;
    double perMm;  ///< units per millimetre
};

TEST(TestCardLogic, TheSizeIsTheStandardCardsUntilOneIsTyped) {
    const SizeCase cases[] = {
        {"millimetres", SizeUnit::Millimetres, 1.0},
        {"centimetres", SizeUnit::Centimetres, 0.1},
        {"inches", SizeUnit::Inches, 1.0 / 25.4},
        {"pixels are shown in inches", SizeUnit::Pixels, 1.0 / 25.4},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestCardLogic logic(StartAt(50.0f, c.unit));
        const CardSizeMm one = CardSize(CardGeometry{}, 1);
        const CardSizeMm three = CardSize(CardGeometry{}, 3);
        EXPECT_NEAR(logic.Width(), one.width * c.perMm, 1e-9);
        EXPECT_NEAR(logic.Height(), one.height * c.perMm, 1e-9);
        logic.SetRows(3);
        EXPECT_NEAR(logic.Height(), three.height * c.perMm, 1e-9) << "follows the rows";
        EXPECT_FALSE(logic.Options().size);

        logic.SetWidth(200.0 * c.perMm);
        EXPECT_FALSE(logic.StandardSize());
        logic.SetRows(1);
        EXPECT_NEAR(logic.Width(), 200.0 * c.perMm, 1e-9) << "a typed size stays";
        EXPECT_NEAR(logic.Height(), three.height * c.perMm, 1e-9);
        ASSERT_TRUE(logic.Options().size);
        EXPECT_NEAR(logic.Options().size->width, 200.0, 1e-9);
        const std::optional<CardSizeMm> made = logic.MadeSize();
        ASSERT_TRUE(made);
        EXPECT_NEAR(made->width, 200.0, 0.5) << "filled with unburned border";
        logic.UseStandardSize();
        EXPECT_NEAR(logic.Width(), one.width * c.perMm, 1e-9);
    }
}

struct ProblemCase {
    const char* name;
    float power;
    std::optional<CardSizeMm> size;
    float dpi;
    const char* expected;  ///< a part of the text, or "" for none
};

TEST(TestCardLogic, WhatKeepsTheCardFromBeingMade) {
    const ProblemCase cases[] = {
        {"the standard card", 40.0f, std::nullopt, 300.0f, ""},
        {"power 0", 0.0f, std::nullopt, 300.0f, "between 1 and 100"},
        {"power above 100", 100.5f, std::nullopt, 300.0f, "between 1 and 100"},
        {"no power", NAN, std::nullopt, 300.0f, "between 1 and 100"},
        {"too small", 40.0f, CardSizeMm{15.0, 12.0}, 300.0f, "does not fit into 15.0 x 12.0 mm"},
        {"large at 300 dpi", 40.0f, CardSizeMm{250.0, 220.0}, 300.0f, ""},
        {"too many pixels at 1000 dpi", 40.0f, CardSizeMm{250.0, 220.0}, 1000.0f,
         "more than 64 megapixels at 1000 dpi"},
    };
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestCardLogic logic(StartAt(40.0f, SizeUnit::Millimetres, c.dpi));
        logic.SetPower(0, c.power);
        if (c.size) {
            logic.SetWidth(c.size->width);
            logic.SetHeight(c.size->height);
        }
        const std::string problem = logic.Problem();
        if (std::string(c.expected).empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.expected), std::string::npos) << "[" << problem << "]";
        }
    }
}

TEST(TestCardFiles, LayoutAndGcodeGoBesideTheImage) {
    const std::pair<const char*, const char*> cases[] = {
        {"/cards/card.png", "/cards/card"},
        {"/cards/card.2024.tiff", "/cards/card.2024"},
        {"/cards.old/card", "/cards.old/card"},
        {"card.bmp", "card"},
    };
    for (const auto& [image, stem] : cases) {
        EXPECT_EQ(CardLayoutPathFor(image), std::string(stem) + ".json");
        EXPECT_EQ(CardGcodePathFor(image), std::string(stem) + ".gcode");
    }
}

/// Each row's patches burn at its power; the rest of the card (markers, first row) at the
/// first row's; the white reference not at all.
TEST(TestCardGcode, EachRowBurnsAtItsPower) {
    TempDir dir;
    const BaseMaterial base = ShippedMaterial("Cherry with light vertical grain", dir);
    const std::vector<float> powers = {30.0f, 60.0f, 90.0f};
    const TestCard card = CardFor(base, 100.0f, powers);
    const PixelBuffer pixels = CardPixels(card.engraved, card.layout.params.polarity);
    AppSettings working;
    working.model.maxSpeed = 50.0;
    const GcodeJob job = CardGcodeJob(card, pixels, working, GcodeSettings{}, "/x/card.png");
    EXPECT_EQ(job.dpiX, 100.0);
    EXPECT_EQ(job.powerPercent, 30.0);
    EXPECT_EQ(job.powerAreas.size(), 4u) << "rows 1 and 2: wedge and solid patch";
    StringSink sink;
    const GcodeResult result = WriteGcode(job, sink);
    ASSERT_TRUE(result.Ok()) << result.detail;
    const ReadProgram read = ReadChecked(sink.text, job);

    const CardLayout& layout = card.layout;
    const auto burnsIn = [&](const CardRect& r) {
        std::set<double> seen;
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                const double s = read.burned[static_cast<std::size_t>(y) * layout.width + x];
                if (s > 0.0)
                    seen.insert(s);
            }
        }
        return seen;
    };
    for (const CardPatch& patch : layout.patches) {
        SCOPED_TRACE("row " + std::to_string(patch.row) + " step " + std::to_string(patch.step));
        const std::set<double> seen = burnsIn(patch.rect);
        if (patch.role == PatchRole::WhiteReference) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        const double wanted = std::round(powers[static_cast<std::size_t>(patch.row)] * 10.0);
        if (patch.role == PatchRole::Solid) {
            EXPECT_FALSE(seen.empty());
        }
        EXPECT_TRUE(seen.empty() || seen == std::set<double>{wanted});
    }
    for (const CardMarker& marker : layout.markers)
        EXPECT_EQ(burnsIn(marker.rect), std::set<double>{300.0}) << "marker " << marker.id;
}

}  // namespace
}  // namespace halvorn::testing
