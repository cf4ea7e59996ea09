#include "tools/libraries/library_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/parameter_block.h"
#include "tools/libraries/machine_table.h"
#include "tools/libraries/material_table.h"

namespace halvorn::tools {
namespace {

Table Parse(const std::string& text) {
    Table table;
    TableError error;
    EXPECT_TRUE(ParseTable(text, table, error)) << error.Describe("table");
    return table;
}

TEST(ParseTable, ReadsBlocksEntriesAndLines) {
    const Table table = Parse(
        "# comment\n"
        "\n"
        "[first]\n"
        "  key = value with = sign  \r\n"
        "empty =\n"
        "   # indented comment\n"
        "[ second ]\n"
        "list = 1, 2 ,3");
    ASSERT_EQ(table.blocks.size(), 2u);
    EXPECT_EQ(table.blocks[0].name, "first");
    EXPECT_EQ(table.blocks[0].line, 3);
    ASSERT_EQ(table.blocks[0].entries.size(), 2u);
    EXPECT_EQ(table.blocks[0].entries[0].key, "key");
    EXPECT_EQ(table.blocks[0].entries[0].value, "value with = sign");
    EXPECT_EQ(table.blocks[0].entries[0].line, 4);
    EXPECT_EQ(table.blocks[0].entries[1].value, "");
    EXPECT_EQ(table.blocks[1].name, "second");
    EXPECT_EQ(SplitList(table.blocks[1].entries[0].value),
              (std::vector<std::string>{"1", "2", "3"}));
}

struct BadTextCase {
    const char* label;
    const char* text;
    int line;
};

class ParseTableErrorTest : public ::testing::TestWithParam<BadTextCase> {};

TEST_P(ParseTableErrorTest, NamesTheLine) {
    Table table;
    TableError error;
    EXPECT_FALSE(ParseTable(GetParam().text, table, error));
    EXPECT_EQ(error.line, GetParam().line) << error.message;
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseTableErrorTest,
                         ::testing::Values(BadTextCase{"EntryBeforeHeader", "# c\nkey = 1\n", 2},
                                           BadTextCase{"NoEquals", "[b]\nkey 1\n", 2},
                                           BadTextCase{"EmptyKey", "[b]\n = 1\n", 2},
                                           BadTextCase{"UnclosedHeader", "[b]\n[c\n", 2},
                                           BadTextCase{"EmptyHeader", "[]\n", 1},
                                           BadTextCase{"KeyTwice", "[b]\na = 1\n\na = 2\n", 4}),
                         [](const auto& info) { return std::string(info.param.label); });

struct NumberCase {
    const char* text;
    std::optional<double> real;
    std::optional<long long> integer;
};

TEST(TableValues, NumbersMustBeTheWholeText) {
    const NumberCase cases[] = {
        {"12", 12, 12},
        {"-3", -3, -3},
        {"0.004", 0.004, std::nullopt},
        {"1e-3", 0.001, std::nullopt},
        {"+4", 4, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt},
        {"99999999999", 99999999999.0, std::nullopt},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseTableReal(c.text), c.real);
        EXPECT_EQ(ParseTableInteger(c.text), c.integer);
    }
}

/// "name = 1" for every record field except those listed.
std::string AllFieldsBut(const std::vector<std::string>& left) {
    std::string text;
    VisitFields([&](std::string_view name, std::size_t, auto) {
        if (std::find(left.begin(), left.end(), std::string(name)) == left.end())
            text += std::string(name) + " = 1\n";
    });
    return text;
}

const std::string kDefaults = AllFieldsBut({"gamma", "markColours", "responseTable"});

/// A material table around one material block; `extra` lines are added to the block and
/// `defaults` is the defaults block's body.
std::string MaterialTable(const std::string& extra, const std::string& defaults = kDefaults) {
    return "[defaults]\n" + defaults +
           "\n[material]\n"
           "type = Wood\nname = Oak\nversion = 1.0\nimage = oak.bmp\nimageType = 0\n"
           "colour = B:0.000,C:0.000,R:0.000,G:0.000,BL:0.000\n"
           "referenceMachine = Generic CO2 Laser | CO2 40 W\n" +
           extra;
}

TEST(ReadMaterialTable, SetsEveryFieldAndLetsTheBlockOverrideTheDefaults) {
    const Table table = Parse(
        MaterialTable("gamma = 1.75\nmarkColours = 60, 35, 20, 1\nresponseTable = 250, 20, 32.5\n"
                      "screenWeight = 90\nunused80 = 7\n"));
    std::vector<ShippedMaterial> materials;
    TableError error;
    ASSERT_TRUE(ReadMaterialTable(table, materials, error)) << error.Describe("t");
    ASSERT_EQ(materials.size(), 1u);
    const ShippedMaterial& m = materials[0];
    EXPECT_EQ(m.entry.type, "Wood");
    EXPECT_EQ(m.entry.name, "Oak");
    EXPECT_EQ(m.entry.image, "oak.bmp");
    EXPECT_EQ(m.referenceMake, "Generic CO2 Laser");
    EXPECT_EQ(m.referenceModel, "CO2 40 W");
    EXPECT_EQ(m.params.gamma, 1.75f);
    EXPECT_EQ(m.params.screenWeight, 90) << "the block wins over the defaults";
    EXPECT_EQ(m.params.thresholdLevel, 1) << "from the defaults";
    const std::array<std::uint8_t, 3> first{60, 35, 20};
    const std::array<std::uint8_t, 3> second{1, 0, 0};
    EXPECT_EQ(m.params.markColours[0], first);
    EXPECT_EQ(m.params.markColours[1], second) << "values left out are 0";
    EXPECT_EQ(m.params.markColours[9], (std::array<std::uint8_t, 3>{}));
    EXPECT_EQ(m.params.responseTable[2], 32.5f);
    EXPECT_EQ(m.params.responseTable[3], 0.0f);
    EXPECT_EQ(m.params.unused80, (std::array<std::uint8_t, 4>{7, 0, 0, 0}));
    EXPECT_EQ(m.params.reserved36, (std::array<std::int32_t, 6>{1, 0, 0, 0, 0, 0}));
    ProcessParameters decoded;
    ASSERT_TRUE(DecodeParameterBlock(m.entry.data, decoded));
    EXPECT_EQ(decoded.ToBytes(), m.params.ToBytes());
}

struct BadMaterialCase {
    const char* label;
    std::string text;
    std::string message;  ///< a part of the message
};

class ReadMaterialTableErrorTest : public ::testing::TestWithParam<BadMaterialCase> {};

TEST_P(ReadMaterialTableErrorTest, RefusesTheTable) {
    std::vector<ShippedMaterial> materials;
    TableError error;
    EXPECT_FALSE(ReadMaterialTable(Parse(GetParam().text), materials, error));
    EXPECT_NE(error.message.find(GetParam().message), std::string::npos) << error.message;
}

const std::string kComplete = "gamma = 1\nmarkColours = 1\nresponseTable = 1\n";

/// The text without its line that starts with `key`.
std::string Without(std::string text, const std::string& key) {
    const std::size_t at = text.find(key + " =");
    text.erase(at, text.find('\n', at) + 1 - at);
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ReadMaterialTableErrorTest,
    ::testing::Values(
        BadMaterialCase{"MissingField", MaterialTable("gamma = 1\nmarkColours = 1\n"),
                        "\"responseTable\" is not given"},
        BadMaterialCase{"UnknownKey", MaterialTable(kComplete + "gama = 1\n"),
                        "unknown key \"gama\""},
        BadMaterialCase{"TooManyValues", MaterialTable("gamma = 1, 2\nmarkColours = 1\n"),
                        "\"gamma\" takes 1 to 1 values"},
        BadMaterialCase{"ByteOutOfRange",
                        MaterialTable("gamma = 1\nmarkColours = 256\nresponseTable = 1\n"),
                        "\"256\" is no value for \"markColours\""},
        BadMaterialCase{"RealForInteger", MaterialTable(kComplete + "edgeExtent = 3.5\n"),
                        "\"3.5\" is no value for \"edgeExtent\""},
        BadMaterialCase{"WordForReal",
                        MaterialTable("gamma = steep\nmarkColours = 1\nresponseTable = 1\n"),
                        "no value for \"gamma\""},
        BadMaterialCase{"ColourNotWritten",
                        "[material]\ntype = W\nname = N\nversion = \nimage = \nimageType = 0\n"
                        "colour = B:0.1\nreferenceMachine = a | b\n",
                        "written form"},
        BadMaterialCase{"NoReference", Without(MaterialTable(kComplete), "referenceMachine"),
                        "has no \"referenceMachine\""},
        BadMaterialCase{"ReferenceWithoutModel",
                        Without(MaterialTable(kComplete), "referenceMachine") +
                            "referenceMachine = Generic CO2 Laser\n",
                        "\"make | model\""},
        BadMaterialCase{"ResponseCountTooLarge", MaterialTable(kComplete + "responseCount = 12\n"),
                        "1 to 11"},
        BadMaterialCase{"SameNameTwice",
                        MaterialTable(kComplete) + "\n[material]\n" +
                            MaterialTable(kComplete).substr(MaterialTable(kComplete).find("type")),
                        "given twice"},
        BadMaterialCase{"DefaultsAfterMaterials", MaterialTable(kComplete) + "[defaults]\n",
                        "before the materials"},
        BadMaterialCase{"UnknownBlock", "[materials]\n", "unknown block [materials]"},
        BadMaterialCase{"NoMaterials", "[defaults]\ngamma = 1\n", "no material"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TranslateMaterials, ReplacesTypesAndNamesAndRefusesGaps) {
    std::vector<ShippedMaterial> materials;
    TableError error;
    ASSERT_TRUE(ReadMaterialTable(Parse(MaterialTable(kComplete)), materials, error));
    Translations translations;
    ASSERT_TRUE(ReadTranslations(Parse("[types]\nWood = Holz\n[materials]\nOak = Eiche\n"),
                                 translations, error));
    std::vector<ShippedMaterial> german = materials;
    ASSERT_TRUE(TranslateMaterials(german, translations, error));
    EXPECT_EQ(german[0].entry.type, "Holz");
    EXPECT_EQ(german[0].entry.name, "Eiche");
    EXPECT_EQ(german[0].entry.data, materials[0].entry.data);

    Translations noType;
    noType.materials["Oak"] = "Eiche";
    std::vector<ShippedMaterial> copy = materials;
    EXPECT_FALSE(TranslateMaterials(copy, noType, error));
    EXPECT_NE(error.message.find("type \"Wood\""), std::string::npos);

    EXPECT_FALSE(ReadTranslations(Parse("[types]\nWood =\n"), translations, error));
    EXPECT_FALSE(ReadTranslations(Parse("[names]\n"), translations, error));
}

const std::string kModel =
    "name = Custom\npower = 40\nmaxSpeed = 20.25\nturnTime = 0.0125\nspotSize = 0.004\n"
    "dpi = 500\nlensSize = 2\nwatts = 30, 40\nlensSizes =\nspotSizes = 0.003\n"
    "resolutions = 250, 500\n";

TEST(ReadMachineTable, ReadsMakesWithTheirModels) {
    std::vector<MachineRecord> makes;
    TableError error;
    ASSERT_TRUE(ReadMachineTable(
        Parse("[make]\nname = A\n[model]\n" + kModel + "[make]\nname = B\n[model]\n" + kModel),
        makes, error))
        << error.Describe("t");
    ASSERT_EQ(makes.size(), 2u);
    const MachineModel expected{"Custom", 40,       20.25f, 0.0125f,  0.004f,    500,
                                2,        {30, 40}, {},     {0.003f}, {250, 500}};
    EXPECT_EQ(makes[0], (MachineRecord{"A", false, {expected}}));
    EXPECT_EQ(makes[1].name, "B");
}

struct BadMachineCase {
    const char* label;
    std::string text;
    std::string message;
};

class ReadMachineTableErrorTest : public ::testing::TestWithParam<BadMachineCase> {};

TEST_P(ReadMachineTableErrorTest, RefusesTheTable) {
    std::vector<MachineRecord> makes;
    TableError error;
    EXPECT_FALSE(ReadMachineTable(Parse(GetParam().text), makes, error));
    EXPECT_NE(error.message.find(GetParam().message), std::string::npos) << error.message;
}

std::string WithModelLine(const std::string& key, const std::string& line) {
    std::string model = kModel;
    const std::size_t at = model.find(key + " =");
    const std::size_t end = model.find('\n', at);
    model.replace(at, end - at, line);
    return "[make]\nname = A\n[model]\n" + model;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ReadMachineTableErrorTest,
    ::testing::Values(
        BadMachineCase{"ModelBeforeMake", "[model]\n" + kModel, "before the first make"},
        BadMachineCase{"MakeWithoutModels", "[make]\nname = A\n[make]\nname = B\n",
                       "\"A\" has no models"},
        BadMachineCase{"LastMakeWithoutModels", "[make]\nname = A\n", "has no models"},
        BadMachineCase{"SameMakeTwice",
                       "[make]\nname = A\n[model]\n" + kModel + "[make]\nname = A\n",
                       "\"A\" is given twice"},
        BadMachineCase{"SameModelTwice",
                       "[make]\nname = A\n[model]\n" + kModel + "[model]\n" + kModel,
                       "\"Custom\" is given twice"},
        BadMachineCase{"MissingKey", WithModelLine("dpi", "# no dpi"), "has no \"dpi\""},
        BadMachineCase{"FractionalPower", WithModelLine("power", "power = 29.6"),
                       "at most 0 decimals"},
        BadMachineCase{"TooManySpeedDecimals", WithModelLine("maxSpeed", "maxSpeed = 20.125"),
                       "at most 2 decimals"},
        BadMachineCase{"TooManySpotDecimals", WithModelLine("spotSize", "spotSize = 0.00125"),
                       "at most 4 decimals"},
        BadMachineCase{"WordInList", WithModelLine("resolutions", "resolutions = 250, fine"),
                       "\"fine\" is no value"},
        BadMachineCase{"UnknownKey", WithModelLine("dpi", "dpi = 500\nspeed = 3"),
                       "unknown key \"speed\""},
        BadMachineCase{"NoMakes", "", "no make"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace halvorn::tools
