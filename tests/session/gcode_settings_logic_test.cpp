// The G-code settings dialog without its widgets: the rows it shows and how OK reads them.
#include "session/core/gcode_settings_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "session/core/session_text.h"

namespace halvorn {
namespace {

std::string English(int number) {
    return SessionText(number);
}

/// Settings away from every default, so that a row read into the wrong field shows.
GcodeSettings Unusual() {
    GcodeSettings s;
    s.maxS = 255;
    s.minS = 12.5;
    s.powerMode = LaserPowerMode::Constant;
    s.overscanMm = 4.125;
    s.bidirectional = false;
    s.scanOffsetMm = -0.15;
    s.origin = GcodeOrigin::Centre;
    s.rapidGapMm = 0;
    s.rapidRateMmPerMin = 6000;
    s.airAssist = true;
    return s;
}

std::vector<GcodeSettingRow>::iterator Row(std::vector<GcodeSettingRow>& rows,
                                           std::string_view key) {
    return std::find_if(rows.begin(), rows.end(),
                        [key](const GcodeSettingRow& r) { return r.field->key == key; });
}

TEST(GcodeSettingsLogic, RowsShowEverySettingAndReadBackUnchanged) {
    const GcodeSettingsLogic logic(Unusual(), GcodeSettings{});
    const std::vector<GcodeSettingRow> rows = logic.Rows();
    ASSERT_EQ(rows.size(), GcodeFields().size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].field, &GcodeFields()[i]);
        if (rows[i].field->kind == GcodeFieldKind::Choice) {
            EXPECT_EQ(rows[i].field->choiceTexts.size(), rows[i].field->choices.size());
        }
    }
    std::vector<GcodeSettingRow> shown = rows;
    EXPECT_EQ(Row(shown, "overscan")->text, "4.125");
    EXPECT_EQ(Row(shown, "scan-offset")->text, "-0.15");
    EXPECT_EQ(Row(shown, "origin")->choice, 2);
    EXPECT_TRUE(Row(shown, "air-assist")->on);

    const GcodeSettingsLogic::Reading read = logic.Read(rows, English);
    ASSERT_TRUE(read.settings) << read.message;
    EXPECT_EQ(*read.settings, Unusual());
    EXPECT_EQ(logic.DefaultRows(), GcodeSettingsLogic::RowsFor(GcodeSettings{}));
}

TEST(GcodeSettingsLogic, EditedRowsGiveTheirSettings) {
    const GcodeSettingsLogic logic(GcodeSettings{}, GcodeSettings{});
    std::vector<GcodeSettingRow> rows = logic.Rows();
    Row(rows, "overscan")->text = " 3,5 ";  // a German keyboard's decimal comma, spaces around
    Row(rows, "max-s")->text = "1e3";
    Row(rows, "rapid-rate")->text = "4500.0004";  // three decimals kept
    Row(rows, "bidirectional")->on = false;
    Row(rows, "power-mode")->choice = 1;
    Row(rows, "origin")->choice = 9;  // beyond the list: its last entry
    const GcodeSettingsLogic::Reading read = logic.Read(rows, English);
    ASSERT_TRUE(read.settings) << read.message;
    EXPECT_EQ(read.settings->overscanMm, 3.5);
    EXPECT_EQ(read.settings->maxS, 1000.0);
    EXPECT_EQ(read.settings->rapidRateMmPerMin, 4500.0);
    EXPECT_FALSE(read.settings->bidirectional);
    EXPECT_EQ(read.settings->powerMode, LaserPowerMode::Constant);
    EXPECT_EQ(read.settings->origin, GcodeOrigin::Centre);
}

struct RefusedCase {
    const char* name;
    const char* key;
    const char* text;
};

class GcodeSettingsLogicRefusal : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(GcodeSettingsLogicRefusal, NamesTheRowAndItsRange) {
    const GcodeSettingsLogic logic(GcodeSettings{}, GcodeSettings{});
    std::vector<GcodeSettingRow> rows = logic.Rows();
    const auto row = Row(rows, GetParam().key);
    row->text = GetParam().text;
    const GcodeSettingsLogic::Reading read = logic.Read(rows, English);
    EXPECT_FALSE(read.settings);
    EXPECT_EQ(read.row, row - rows.begin());
    const GcodeField& field = *row->field;
    char range[64];
    std::snprintf(range, sizeof range, "enter a number from %.0f to %.0f.", field.minimum,
                  field.maximum);
    EXPECT_EQ(read.message,
              GcodeSettingsLogic::PlainLabel(English(field.label)) + ": " + std::string(range));
}

INSTANTIATE_TEST_SUITE_P(Cases, GcodeSettingsLogicRefusal,
                         ::testing::Values(RefusedCase{"empty", "overscan", ""},
                                           RefusedCase{"letters", "overscan", "2.5mm"},
                                           RefusedCase{"twoCommas", "max-s", "1,000,0"},
                                           RefusedCase{"aboveRange", "overscan", "100.001"},
                                           RefusedCase{"belowRange", "scan-offset", "-5.1"},
                                           RefusedCase{"zeroRapidRate", "rapid-rate", "0"},
                                           RefusedCase{"notFinite", "max-s", "inf"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GcodeSettingsLogic, AMinimumAboveTheMaximumIsRefusedOnTheMinimum) {
    const GcodeSettingsLogic logic(GcodeSettings{}, GcodeSettings{});
    std::vector<GcodeSettingRow> rows = logic.Rows();
    Row(rows, "max-s")->text = "255";
    Row(rows, "min-s")->text = "256";
    const GcodeSettingsLogic::Reading read = logic.Read(rows, English);
    EXPECT_FALSE(read.settings);
    EXPECT_EQ(read.row, Row(rows, "min-s") - rows.begin());
    EXPECT_EQ(read.message, English(41543));
    Row(rows, "min-s")->text = "255";  // equal is allowed
    EXPECT_TRUE(logic.Read(rows, English).settings);
}

TEST(GcodeSettingsLogic, PlainLabelDropsMnemonicsAndTheColon) {
    const std::pair<const char*, const char*> cases[] = {
        {"&Overscan (mm):", "Overscan (mm)"},
        {"Speed && Power", "Speed & Power"},
        {"Rapid &rate (mm/min): ", "Rapid rate (mm/min)"},
        {"trailing&", "trailing"},
        {"", ""},
    };
    for (const auto& [label, plain] : cases)
        EXPECT_EQ(GcodeSettingsLogic::PlainLabel(label), plain) << label;
}

}  // namespace
}  // namespace halvorn
