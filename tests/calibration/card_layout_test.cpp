#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "calibration/card_layout_json.h"
#include "calibration_fixture.h"
#include "engine/simulation.h"

namespace halvorn::testing {
namespace {

bool Overlap(const CardRect& a, const CardRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

bool Inside(const CardRect& r, const CardLayout& layout) {
    return r.x >= 0 && r.y >= 0 && r.x + r.width <= layout.width && r.y + r.height <= layout.height;
}

struct LayoutCase {
    const char* name;
    float dpi;
    int rows;
    int polarity;
};

class CardLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CardLayouts, PartsLieApartOnTheCardWithTheirGreys) {
    const LayoutCase& c = GetParam();
    std::vector<PowerRow> rows;
    for (int r = 0; r < c.rows; ++r)
        rows.push_back(PowerRow{20.0f + 15.0f * r, 100.0f});
    const std::optional<CardLayout> layout =
        PlanCardLayout(CardGeometry{}, c.dpi, rows, c.polarity);
    ASSERT_TRUE(layout.has_value());
    std::vector<CardRect> parts;
    for (const CardMarker& m : layout->markers)
        parts.push_back(m.rect);
    for (const CardPatch& p : layout->patches)
        parts.push_back(p.rect);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE(Inside(parts[i], *layout)) << i;
        for (std::size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(Overlap(parts[i], parts[j])) << i << " and " << j;
    }
    // The markers in the corners, in the order of their ids.
    ASSERT_EQ(layout->markers.size(), 4u);
    const CardRect& tl = layout->markers[0].rect;
    const CardRect& br = layout->markers[2].rect;
    EXPECT_LT(tl.x, layout->width / 4);
    EXPECT_LT(tl.y, layout->height / 4);
    EXPECT_GT(br.x, layout->width / 2);
    EXPECT_GT(br.y, layout->height / 2);
    EXPECT_EQ(layout->markers[1].rect.y, tl.y);
    EXPECT_EQ(layout->markers[3].rect.x, tl.x);
    // Every row: 16 steps from unburned to solid, 17 grey levels apart, and a solid patch.
    ASSERT_NE(layout->WhiteReference(), nullptr);
    EXPECT_EQ(layout->WhiteReference()->gray, c.polarity == 1 ? 0 : 255);
    for (int r = 0; r < c.rows; ++r) {
        std::vector<int> greys;
        int solids = 0;
        for (const CardPatch& p : layout->patches) {
            if (p.row == r && p.role == PatchRole::Wedge)
                greys.push_back(p.gray);
            if (p.row == r && p.role == PatchRole::Solid) {
                ++solids;
                EXPECT_EQ(p.gray, c.polarity == 1 ? 255 : 0);
            }
        }
        ASSERT_EQ(greys.size(), 16u);
        EXPECT_EQ(solids, 1);
        for (std::size_t k = 0; k < greys.size(); ++k)
            EXPECT_EQ(greys[k], InputGrayForBurn(17 * static_cast<int>(k), c.polarity));
    }
    // Patches of about 6 mm.
    EXPECT_NEAR(layout->patches[1].rect.width * 25.4 / c.dpi, 6.0, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Cards, CardLayouts,
                         ::testing::Values(LayoutCase{"OneRowAt500", 500.0f, 1, 0},
                                           LayoutCase{"NegativeAt254", 254.0f, 1, 1},
                                           LayoutCase{"FiveRowsAt300", 300.0f, 5, 0},
                                           LayoutCase{"TwoRowsAt150", 150.0f, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CardLayouts, UnusableGeometriesMakeNoCard) {
    CardGeometry fewSteps;
    fewSteps.steps = 10;
    EXPECT_FALSE(PlanCardLayout(fewSteps, 500.0f, {PowerRow{}}, 0));
    EXPECT_FALSE(PlanCardLayout(CardGeometry{}, 500.0f, {}, 0));
    EXPECT_FALSE(PlanCardLayout(CardGeometry{}, 500.0f, std::vector<PowerRow>(6), 0));
    EXPECT_FALSE(PlanCardLayout(CardGeometry{}, 20.0f, {PowerRow{}}, 0));  // patches of 5 pixels
}

TEST(CardLayouts, ACardOfAskedSizeFillsIt) {
    for (const CardSizeMm size :
         {CardSizeMm{80, 50}, CardSizeMm{50, 80}, CardSizeMm{150, 40}, CardSizeMm{40, 40}}) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        const std::optional<CardGeometry> g = GeometryForSize(size, 1, 16);
        ASSERT_TRUE(g.has_value());
        const CardSizeMm made = CardSize(*g, 1);
        EXPECT_NEAR(made.width, size.width, 1e-6);
        EXPECT_NEAR(made.height, size.height, 1e-6);
        const std::optional<CardLayout> layout = PlanCardLayout(*g, 500.0f, {PowerRow{}}, 0);
        ASSERT_TRUE(layout.has_value());
        EXPECT_NEAR(layout->width * 25.4 / 500.0, size.width, 0.5);
        EXPECT_NEAR(layout->height * 25.4 / 500.0, size.height, 0.5);
    }
    CardSizeMm least;
    EXPECT_FALSE(GeometryForSize(CardSizeMm{20, 10}, 1, 16, &least));
    EXPECT_GT(least.width, 20.0);
    EXPECT_TRUE(GeometryForSize(least, 1, 16).has_value());
}

TEST(CardLayoutFile, WrittenAndReadBackIsTheSame) {
    TempDir dir;
    const BaseMaterial material = ShippedMaterial("Black Granite", dir);
    TestCard card = CardFor(material, 150.0f, {30.0f, 70.0f});
    const std::string text = LayoutToJson(card.layout);
    std::string error;
    const std::optional<CardLayout> read = LayoutFromJson(text, &error);
    ASSERT_TRUE(read.has_value()) << error;
    EXPECT_EQ(read->params.ToBytes(), card.layout.params.ToBytes());
    EXPECT_EQ(read->patches, card.layout.patches);
    EXPECT_EQ(read->markers, card.layout.markers);
    EXPECT_EQ(read->rows, card.layout.rows);
    EXPECT_EQ(read->engravedChecksum, card.layout.engravedChecksum);
    EXPECT_EQ(read->materialName, "Black Granite");
    EXPECT_EQ(LayoutToJson(*read), text);
    // The card engraved again from the file is the one engraved.
    const std::optional<EngravedCard> again = EngraveLayout(*read, material.settings);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->rows, card.engraved.rows);
}

struct BadLayout {
    const char* name;
    std::function<void(nlohmann::ordered_json&)> spoil;
    const char* message;
};

const BadLayout kBadLayouts[] = {
    {"NotACard", [](nlohmann::ordered_json& j) { j["format"] = "something else"; },
     "not the layout"},
    {"LaterVersion", [](nlohmann::ordered_json& j) { j["version"] = 2; }, "\"version\""},
    {"ThreeMarkers", [](nlohmann::ordered_json& j) { j["markers"].erase(3); }, "four markers"},
    {"MarkerTwice", [](nlohmann::ordered_json& j) { j["markers"][1]["id"] = 0; }, "twice"},
    {"PatchOutside",
     [](nlohmann::ordered_json& j) { j["patches"][2]["x"] = j["width"].get<int>() - 2; },
     "outside"},
    {"UnknownRole", [](nlohmann::ordered_json& j) { j["patches"][2]["role"] = "stripe"; },
     "stripe"},
    {"RowItDoesNotHave", [](nlohmann::ordered_json& j) { j["patches"][2]["row"] = 3; }, "row"},
    {"SixRows",
     [](nlohmann::ordered_json& j) {
         for (int i = 0; i < 5; ++i)
             j["rows"].push_back(j["rows"][0]);
     },
     "one to five"},
    {"RecordTooShort", [](nlohmann::ordered_json& j) { j["settings"]["PARAMS302"] = "AAAA"; },
     "parameter record"},
    {"NoWhiteReference", [](nlohmann::ordered_json& j) { j["patches"].erase(0); },
     "white reference"},
};

class BadLayoutFiles : public ::testing::TestWithParam<BadLayout> {};

TEST_P(BadLayoutFiles, AreRefusedWithTheReason) {
    CardLayout layout = *PlanCardLayout(CardGeometry{}, 150.0f, {PowerRow{}}, 0);
    auto j = nlohmann::ordered_json::parse(LayoutToJson(layout));
    GetParam().spoil(j);
    std::string error;
    EXPECT_FALSE(LayoutFromJson(j.dump(), &error).has_value());
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Files, BadLayoutFiles, ::testing::ValuesIn(kBadLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadLayoutFiles, TextThatIsNoJsonIsRefused) {
    std::string error;
    EXPECT_FALSE(LayoutFromJson("{\"format\": ", &error).has_value());
    EXPECT_FALSE(error.empty());
}

TEST(CardSimulatorTest, PartsOfTheCardAreThePixelsOfTheWholeCard) {
    TempDir dir;
    for (const char* name : {"Cherry with light vertical grain", "Black Granite"}) {
        SCOPED_TRACE(name);
        const BaseMaterial material = ShippedMaterial(name, dir);
        const TestCard card = CardFor(material, 150.0f);
        const SurfaceTexture texture = BaseSurface(material);
        const ProcessParameters params = FitStart(card.layout.params, material.settings.params);
        const CardSimulator simulator(card.engraved, texture);
        // The whole card through the engine directly.
        BitmapRecord engraved;
        engraved.Init(card.engraved.width, card.engraved.height, 1, 150.0f, 150.0f);
        engraved.AllocatePixels();
        for (int y = 0; y < card.engraved.height; ++y)
            for (int x = 0; x < card.engraved.width; ++x)
                if (card.engraved.rows[static_cast<std::size_t>(y) * card.engraved.width + x] >=
                    128)
                    engraved.Row(card.engraved.height - 1 - y)[x >> 3] |=
                        static_cast<std::uint8_t>(0x80 >> (x & 7));
        BitmapRecord whole;
        ASSERT_TRUE(RenderSimulation(engraved, texture, params,
                                     ComputeDotModel(params, AverageSurfaceColour(texture)),
                                     whole));
        for (const CardRect rect :
             {CardRect{0, 0, 40, 30}, CardRect{57, 80, 113, 45},
              CardRect{card.engraved.width - 9, card.engraved.height - 7, 9, 7},
              CardRect{300, 1, 50, 200}}) {
            const BgrImage part = simulator.Render(params, rect);
            for (int y = 0; y < rect.height; ++y) {
                const std::uint8_t* expected =
                    whole.Row(card.engraved.height - 1 - (rect.y + y)) + 3 * rect.x;
                ASSERT_TRUE(std::equal(part.Row(y), part.Row(y) + 3 * rect.width, expected))
                    << "row " << y << " of " << rect.x << "," << rect.y;
            }
        }
    }
}

}  // namespace
}  // namespace halvorn::testing
