#include "gcode/gcode_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "documents/xml_file.h"
#include "gcode/gcode_settings_file.h"
#include "tests/documents/document_files.h"

namespace halvorn {
namespace {

using testing::Bytes;
using testing::DocumentDir;

GcodeSettings Set(std::initializer_list<std::pair<const char*, const char*>> values) {
    GcodeSettings settings;
    for (const auto& [key, value] : values) {
        const GcodeField* field = FindGcodeField(key);
        EXPECT_NE(field, nullptr) << key;
        if (field) {
            EXPECT_EQ(SetGcodeValue(settings, *field, value), "") << key;
        }
    }
    return settings;
}

TEST(GcodeSettingValues, TextsSetWhatTheyName) {
    const GcodeSettings s = Set({{"max-s", "255"},
                                 {"min-s", "12.3456"},
                                 {"power-mode", "M3"},
                                 {"overscan", "0"},
                                 {"bidirectional", "off"},
                                 {"scan-offset", "-0.05"},
                                 {"origin", "Center"},
                                 {"rapid-gap", "7.5"},
                                 {"rapid-rate", "6000"},
                                 {"air-assist", "yes"}});
    EXPECT_EQ(s.maxS, 255.0);
    EXPECT_EQ(s.minS, 12.346);  // three decimals, as the program writes them
    EXPECT_EQ(s.powerMode, LaserPowerMode::Constant);
    EXPECT_EQ(s.overscanMm, 0.0);
    EXPECT_FALSE(s.bidirectional);
    EXPECT_EQ(s.scanOffsetMm, -0.05);
    EXPECT_EQ(s.origin, GcodeOrigin::Centre);
    EXPECT_EQ(s.rapidGapMm, 7.5);
    EXPECT_EQ(s.rapidRateMmPerMin, 6000.0);
    EXPECT_TRUE(s.airAssist);
    EXPECT_EQ(CheckGcodeSettings(s), "");
    // Every value's text sets it again.
    GcodeSettings again;
    for (const GcodeField& field : GcodeFields())
        EXPECT_EQ(SetGcodeValue(again, field, GcodeValueText(s, field)), "") << field.key;
    EXPECT_EQ(again, s);
}

struct RefusedValue {
    const char* key;
    const char* text;
};

class GcodeSettingRefusal : public ::testing::TestWithParam<RefusedValue> {};

TEST_P(GcodeSettingRefusal, LeavesTheSettingsAsTheyWere) {
    const GcodeField* field = FindGcodeField(GetParam().key);
    ASSERT_NE(field, nullptr);
    GcodeSettings settings;
    EXPECT_NE(SetGcodeValue(settings, *field, GetParam().text), "");
    EXPECT_EQ(settings, GcodeSettings{});
}

INSTANTIATE_TEST_SUITE_P(
    Values, GcodeSettingRefusal,
    ::testing::Values(RefusedValue{"max-s", "0"}, RefusedValue{"max-s", "1000x"},
                      RefusedValue{"max-s", ""}, RefusedValue{"overscan", "-1"},
                      RefusedValue{"overscan", "nan"}, RefusedValue{"scan-offset", "5.1"},
                      RefusedValue{"rapid-rate", "1e9"}, RefusedValue{"bidirectional", "maybe"},
                      RefusedValue{"origin", "top"}, RefusedValue{"power-mode", "m5"}),
    [](const auto& info) {
        std::string name = std::string(info.param.key) + "_" + info.param.text;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

TEST(GcodeSettingValues, AMinimumAboveTheMaximumIsRefusedAsAWhole) {
    GcodeSettings s;
    s.minS = 1200;
    EXPECT_NE(CheckGcodeSettings(s), "");
    EXPECT_EQ(FindGcodeField("speed"), nullptr);
}

TEST(GcodeSettingValues, AMachineStartsWithItsOwnMaximumSpeedAsRapidRate) {
    MachineModel model;
    model.maxSpeed = 20;  // in/s
    EXPECT_EQ(DefaultGcodeSettings(model).rapidRateMmPerMin, 30480.0);
    EXPECT_EQ(DefaultGcodeSettings(MachineModel{}).rapidRateMmPerMin, 3000.0);
}

class GcodeSettingsFile : public ::testing::Test {
  protected:
    std::string Path() const { return dir.File("gcode-settings.xml"); }
    DocumentDir dir;
};

TEST_F(GcodeSettingsFile, KeepsEachModelApartAndRewritesInPlace) {
    const GcodeSettings a = Set({{"max-s", "255"}, {"origin", "centre"}});
    const GcodeSettings b = Set({{"overscan", "4"}, {"air-assist", "1"}});
    ASSERT_TRUE(WriteGcodeSettings(Path(), "Maker \"Q\"", "Model <1>", a));
    ASSERT_TRUE(WriteGcodeSettings(Path(), "Maker \"Q\"", "Model 2", b));
    const auto first = ReadGcodeSettings(Path(), "Maker \"Q\"", "Model <1>", GcodeSettings{});
    EXPECT_EQ(first.status, GcodeSettingsRead::Status::Stored);
    EXPECT_FALSE(first.Warn());
    EXPECT_EQ(first.settings, a);
    EXPECT_EQ(ReadGcodeSettings(Path(), "Maker \"Q\"", "Model 2", {}).settings, b);

    const GcodeSettings changed = Set({{"scan-offset", "0.125"}});
    ASSERT_TRUE(WriteGcodeSettings(Path(), "Maker \"Q\"", "Model <1>", changed));
    EXPECT_EQ(ReadGcodeSettings(Path(), "Maker \"Q\"", "Model <1>", {}).settings, changed);
    EXPECT_EQ(ReadGcodeSettings(Path(), "Maker \"Q\"", "Model 2", {}).settings, b);
    const auto doc = LoadXmlFile(Path());
    ASSERT_TRUE(doc);
    const auto machines = doc->document_element().children("MACHINE");
    ASSERT_EQ(std::distance(machines.begin(), machines.end()), 2);
    EXPECT_STREQ(machines.begin()->attribute("MODEL").value(), "Model <1>");  // its place kept

    // Written again unchanged, the file is the same bytes.
    const auto bytes = testing::ReadAll(Path());
    ASSERT_TRUE(WriteGcodeSettings(Path(), "Maker \"Q\"", "Model <1>", changed));
    EXPECT_EQ(testing::ReadAll(Path()), bytes);
}

TEST_F(GcodeSettingsFile, AModelWithoutEntryOrWithoutFileGetsTheDefaultsQuietly) {
    GcodeSettings defaults;
    defaults.rapidRateMmPerMin = 12000;
    auto read = ReadGcodeSettings(Path(), "Make", "Model", defaults);
    EXPECT_EQ(read.status, GcodeSettingsRead::Status::Missing);
    EXPECT_FALSE(read.Warn());
    EXPECT_EQ(read.settings, defaults);
    ASSERT_TRUE(WriteGcodeSettings(Path(), "Make", "Other", GcodeSettings{}));
    read = ReadGcodeSettings(Path(), "Make", "Model", defaults);
    EXPECT_EQ(read.status, GcodeSettingsRead::Status::Missing);
    EXPECT_EQ(read.settings, defaults);
}

struct DamagedFile {
    const char* name;
    const char* content;  ///< UTF-8 text of the file
    bool fileDamaged;     ///< the whole file (else single values)
    std::vector<std::string> damagedFields;
    std::function<void(GcodeSettings&)> expect;  ///< from the defaults to what is read
};

void PrintTo(const DamagedFile& c, std::ostream* out) {
    *out << c.name;
}

class GcodeSettingsDamage : public GcodeSettingsFile,
                            public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(GcodeSettingsDamage, GivesDefaultsForWhatCannotBeReadAndSaysSo) {
    const DamagedFile& c = GetParam();
    testing::WriteAll(Path(), Bytes(c.content));
    GcodeSettings defaults;
    defaults.rapidRateMmPerMin = 9000;
    const GcodeSettingsRead read = ReadGcodeSettings(Path(), "M", "X", defaults);
    EXPECT_TRUE(read.Warn());
    EXPECT_EQ(read.status == GcodeSettingsRead::Status::Damaged, c.fileDamaged);
    EXPECT_EQ(read.damagedFields, c.damagedFields);
    GcodeSettings expected = defaults;
    if (c.expect)
        c.expect(expected);
    EXPECT_EQ(read.settings, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, GcodeSettingsDamage,
    ::testing::Values(
        DamagedFile{
            "Truncated", "<HALVORN-GCODE><MACHINE MAKE=\"M\" MODEL=\"X\"><MAX-S>255", true, {}, {}},
        DamagedFile{"OtherDocument",
                    "<HALVORN-PREFS><MACHINE MAKE=\"M\" MODEL=\"X\"/></HALVORN-PREFS>",
                    true,
                    {},
                    {}},
        DamagedFile{"Binary", "\x01\x02\xff", true, {}, {}},
        DamagedFile{"BadValues",
                    "<HALVORN-GCODE><MACHINE MAKE=\"M\" MODEL=\"X\"><MAX-S>many</MAX-S>"
                    "<OVERSCAN>3.5mm</OVERSCAN><ORIGIN>top</ORIGIN><SCAN-OFFSET>99</SCAN-OFFSET>"
                    "<BIDIRECTIONAL>true</BIDIRECTIONAL></MACHINE></HALVORN-GCODE>",
                    false,
                    {"MAX-S", "SCAN-OFFSET", "ORIGIN"},
                    [](GcodeSettings& s) {
                        s.overscanMm = 3.5;       // a number followed by letters reads as it
                        s.bidirectional = false;  // only "1" is on
                    }},
        DamagedFile{"MinimumAboveMaximum",
                    "<HALVORN-GCODE><MACHINE MAKE=\"M\" MODEL=\"X\"><MAX-S>100</MAX-S>"
                    "<MIN-S>200</MIN-S><AIR-ASSIST>1</AIR-ASSIST></MACHINE></HALVORN-GCODE>",
                    false,
                    {"MIN-S"},
                    [](GcodeSettings& s) { s.airAssist = true; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GcodeSettingsFile, SavingOverADamagedFileKeepsItBesideFirst) {
    testing::WriteAll(Path(), Bytes("<HALVORN-GCODE><broken"));
    const GcodeSettings s = Set({{"max-s", "500"}});
    ASSERT_TRUE(WriteGcodeSettings(Path(), "M", "X", s));
    EXPECT_EQ(testing::ReadAll(Path() + ".damaged"), Bytes("<HALVORN-GCODE><broken"));
    EXPECT_EQ(ReadGcodeSettings(Path(), "M", "X", {}).settings, s);
    EXPECT_FALSE(WriteGcodeSettings(dir.File("none/gcode-settings.xml"), "M", "X", s));
}

}  // namespace
}  // namespace halvorn
