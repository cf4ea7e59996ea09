#include "documents/material_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "documents/parameter_block.h"
#include "documents/xml_document.h"
#include "documents/xml_file.h"
#include "tests/documents/document_files.h"

namespace halvorn {
namespace {

using testing::CopyFixture;
using testing::PatternedRecord;
using testing::ReadAll;
using testing::ReadWrittenText;
using TempDir = testing::DocumentDir;

const std::string kLibrary = testing::kDocumentData + "materials.mtl";
const std::string kCherry = "Cherry with light vertical grain";

std::vector<std::string> Names(const std::vector<MaterialRecord>& list) {
    std::vector<std::string> names;
    for (const auto& m : list)
        names.push_back(m.type + "/" + m.name);
    return names;
}

struct FilterCase {
    const char* label;
    MaterialFilter filter;
    std::vector<std::string> expected;
};

class ListMaterialsTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ListMaterialsTest, ListsInDocumentOrder) {
    EXPECT_EQ(Names(ListMaterials(kLibrary, GetParam().filter)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, ListMaterialsTest,
    ::testing::Values(
        FilterCase{"All",
                   MaterialFilter::All,
                   {"Wood/" + kCherry, "Wood/" + kCherry, "Wood/Say \"Cheese\" Board",
                    "Wood/O'Brien's Oak", "Wood/It's \"both\"", "Wood/<b>Maple & Co</b>",
                    "Wood/Walnut", "Stone/Walnut", "Stone/Black Granite", "Stone/Slate"}},
        FilterCase{
            "Defaults", MaterialFilter::Defaults, {"Wood/" + kCherry, "Stone/Black Granite"}},
        FilterCase{"Working",
                   MaterialFilter::Working,
                   {"Wood/" + kCherry, "Wood/Say \"Cheese\" Board", "Wood/O'Brien's Oak",
                    "Wood/It's \"both\"", "Wood/<b>Maple & Co</b>", "Wood/Walnut", "Stone/Walnut",
                    "Stone/Slate"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ListMaterials, ReadsEveryFieldByItsRule) {
    const auto list = ListMaterials(kLibrary, MaterialFilter::All);
    ASSERT_EQ(list.size(), 10u);

    MaterialRecord cherry;
    cherry.type = "Wood";
    cherry.name = kCherry;
    cherry.version = "1.0";
    cherry.image = "cherry.bmp";
    cherry.data = EncodeParameterBlock(PatternedRecord(2));
    cherry.colour = "B:0.150,C:0.200,R:0.000,G:0.000,BL:0.000";
    cherry.imageType = 0;
    cherry.isDefault = false;
    EXPECT_EQ(list[1], cherry);

    EXPECT_TRUE(list[0].isDefault);
    EXPECT_EQ(list[6].imageType, 2) << "leading integer of \"2abc\"";
    EXPECT_EQ(list[6].version, "2.0");
    EXPECT_EQ(list[6].colour, "") << "empty BMP";
    EXPECT_EQ(list[7].imageType, 1);
    EXPECT_EQ(list[7].version, "") << "missing VERSION";
    EXPECT_EQ(list[7].colour, "") << "missing BMP";
    EXPECT_EQ(list[8].image, "");
    EXPECT_EQ(list[8].data, "") << "missing DATA";
    EXPECT_EQ(list[8].imageType, 2);
    EXPECT_FALSE(list[9].isDefault) << "DEFAULT \"true\" is not \"1\"";
    EXPECT_EQ(list[9].imageType, 0) << "IMAGETYPE that is not a number";
}

TEST(ListMaterials, UnreadableLibraryGivesAnEmptyList) {
    TempDir dir;
    testing::WriteAll(dir.File("broken.mtl"), testing::Bytes("<LIB><MATERIAL-TYPE NAME=\"W\">"));
    for (const std::string& path : {dir.File("none.mtl"), dir.File("broken.mtl")}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(ListMaterials(path, MaterialFilter::All).empty());
    }
}

struct FindCase {
    const char* label;
    std::string name;
    bool isDefault;
    bool found;
    std::string type;  // expected when found
    std::string image;
};

class FindMaterialTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindMaterialTest, FindsTheFirstEntryWithThatNameAndFlag) {
    const FindCase& c = GetParam();
    MaterialRecord record;
    record.type = "before";
    record.name = "before";
    const MaterialRecord before = record;
    ASSERT_EQ(FindMaterial(kLibrary, c.name, c.isDefault, record), c.found);
    if (!c.found) {
        EXPECT_EQ(record, before);
        return;
    }
    EXPECT_EQ(record.name, c.name);
    EXPECT_EQ(record.isDefault, c.isDefault);
    EXPECT_EQ(record.type, c.type);
    EXPECT_EQ(record.image, c.image);
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, FindMaterialTest,
    ::testing::Values(
        FindCase{"DefaultEntry", kCherry, true, true, "Wood", "cherry.bmp"},
        FindCase{"WorkingEntry", kCherry, false, true, "Wood", "cherry.bmp"},
        FindCase{"DoubleQuotes", "Say \"Cheese\" Board", false, true, "Wood", "board.bmp"},
        FindCase{"Apostrophes", "O'Brien's Oak", false, true, "Wood", "oak.bmp"},
        FindCase{"BothQuotes", "It's \"both\"", false, true, "Wood", "both.bmp"},
        FindCase{"MarkupCharacters", "<b>Maple & Co</b>", false, true, "Wood", "maple.bmp"},
        FindCase{"SameNameUnderTwoTypesGivesTheFirst", "Walnut", false, true, "Wood", "walnut.bmp"},
        FindCase{"OutsideAnyTypeHasNoType", "Loose", false, true, "", "loose.bmp"},
        FindCase{"WrongFlag", "Black Granite", false, false, "", ""},
        FindCase{"FlagThatIsAWord", "Slate", false, false, "", ""},
        FindCase{"PartOfAName", "Say \"Cheese", false, false, "", ""},
        FindCase{"EscapedFormIsNotTheName", "Say &quot;Cheese&quot; Board", false, false, "", ""},
        FindCase{"QuoteInjection", "x\" or @NAME=\"Walnut", false, false, "", ""},
        FindCase{"CaseMatters", "walnut", false, false, "", ""},
        FindCase{"Absent", "Bamboo", false, false, "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FindMaterial, MissingChildrenLeaveDataAndColourAsTheyWere) {
    MaterialRecord record;
    record.data = "kept data";
    record.colour = "kept colour";
    ASSERT_TRUE(FindMaterial(kLibrary, "Black Granite", true, record));
    EXPECT_EQ(record.data, "kept data");
    EXPECT_EQ(record.colour, "kept colour");
    EXPECT_EQ(record.type, "Stone");
    EXPECT_EQ(record.image, "") << "missing IMAGE reads as empty";
    EXPECT_EQ(record.imageType, 2);
}

TEST(FindMaterial, UnreadableLibraryLeavesTheRecord) {
    MaterialRecord record;
    record.name = "x";
    const MaterialRecord before = record;
    EXPECT_FALSE(FindMaterial(testing::kDocumentData + "none.mtl", kCherry, true, record));
    EXPECT_EQ(record, before);
}

/// The position of the element among its parent's children, counting elements only.
int PositionOf(const std::string& path, const std::string& name, bool isDefault) {
    const auto doc = LoadXmlFile(path);
    if (!doc)
        return -1;
    const pugi::xml_node found =
        FindDescendant(*doc, "MATERIAL", {{"NAME", name}, {"DEFAULT", isDefault ? "1" : "0"}});
    if (!found)
        return -1;
    int index = 0;
    for (pugi::xml_node n = found.previous_sibling(); n; n = n.previous_sibling()) {
        if (n.type() == pugi::node_element)
            ++index;
    }
    return index;
}

MaterialRecord ChangedCherry() {
    MaterialRecord record;
    FindMaterial(kLibrary, kCherry, false, record);
    record.type = "Metal";  // never written: the entry stays under its type
    record.image = "cherry2.bmp";
    record.data = EncodeParameterBlock(PatternedRecord(77));
    record.colour = "B:0.300,C:-0.100,R:0.000,G:0.000,BL:0.050";
    record.imageType = 1;
    return record;
}

TEST(UpdateMaterial, ReplacesOnlyTheWorkingEntryAndKeepsItsPlace) {
    TempDir dir;
    const std::string path = CopyFixture(dir, "materials.mtl");
    const int position = PositionOf(path, kCherry, false);
    const auto before = ListMaterials(path, MaterialFilter::All);

    ASSERT_TRUE(UpdateMaterial(path, ChangedCherry()));

    EXPECT_EQ(PositionOf(path, kCherry, false), position);
    auto expected = before;
    expected[1] = ChangedCherry();
    expected[1].type = "Wood";
    EXPECT_EQ(ListMaterials(path, MaterialFilter::All), expected)
        << "the default entry and every other entry stay as they were";
    EXPECT_NE(ReadWrittenText(path).find(
                  "<MATERIAL NAME=\"Cherry with light vertical grain\" DEFAULT=\"0\" "
                  "IMAGE=\"cherry2.bmp\" VERSION=\"1.0\" IMAGETYPE=\"1\">\n"
                  "\t\t\t<DATA>" +
                  ChangedCherry().data +
                  "</DATA>\n"
                  "\t\t\t<BMP>B:0.300,C:-0.100,R:0.000,G:0.000,BL:0.050</BMP>\n"
                  "\t\t</MATERIAL>"),
              std::string::npos)
        << ReadWrittenText(path);
}

TEST(UpdateMaterial, EmptyColourIsWrittenAsAnEmptyElement) {
    TempDir dir;
    const std::string path = CopyFixture(dir, "materials.mtl");
    MaterialRecord record = ChangedCherry();
    record.colour.clear();
    ASSERT_TRUE(UpdateMaterial(path, record));
    EXPECT_NE(ReadWrittenText(path).find("</DATA>\n\t\t\t<BMP />\n"), std::string::npos);
    MaterialRecord read;
    read.colour = "something";
    ASSERT_TRUE(FindMaterial(path, kCherry, false, read));
    EXPECT_EQ(read.colour, "");
}

TEST(UpdateMaterial, SpecialNamesAreUpdatedInPlace) {
    TempDir dir;
    const std::string path = CopyFixture(dir, "materials.mtl");
    for (const std::string name :
         {"Say \"Cheese\" Board", "O'Brien's Oak", "It's \"both\"", "<b>Maple & Co</b>"}) {
        SCOPED_TRACE(name);
        MaterialRecord record;
        ASSERT_TRUE(FindMaterial(path, name, false, record));
        const int position = PositionOf(path, name, false);
        record.image = "changed.bmp";
        ASSERT_TRUE(UpdateMaterial(path, record));
        MaterialRecord read;
        ASSERT_TRUE(FindMaterial(path, name, false, read));
        EXPECT_EQ(read.image, "changed.bmp");
        EXPECT_EQ(PositionOf(path, name, false), position);
    }
    EXPECT_EQ(ListMaterials(path, MaterialFilter::All).size(), 10u);
}

TEST(UpdateMaterial, RepeatedUpdateRewritesIdenticalBytes) {
    TempDir dir;
    const std::string path = CopyFixture(dir, "materials.mtl");
    ASSERT_TRUE(UpdateMaterial(path, ChangedCherry()));
    const auto once = ReadAll(path);
    ASSERT_TRUE(UpdateMaterial(path, ChangedCherry()));
    EXPECT_EQ(ReadAll(path), once);
}

struct NoUpdateCase {
    const char* label;
    std::string name;
    bool isDefault;
};

class UpdateMaterialRefusedTest : public ::testing::TestWithParam<NoUpdateCase> {};

TEST_P(UpdateMaterialRefusedTest, NeverAddsAndLeavesTheFileByteForByte) {
    TempDir dir;
    const std::string path = CopyFixture(dir, "materials.mtl");
    const auto before = ReadAll(path);
    MaterialRecord record = ChangedCherry();
    record.name = GetParam().name;
    record.isDefault = GetParam().isDefault;
    EXPECT_FALSE(UpdateMaterial(path, record));
    EXPECT_EQ(ReadAll(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, UpdateMaterialRefusedTest,
    ::testing::Values(NoUpdateCase{"NameNotInTheFile", "Bamboo", false},
                      NoUpdateCase{"OnlyWithTheOtherFlag", "Black Granite", false},
                      NoUpdateCase{"NameThatLooksLikeAQuery", "\" or \"1\"=\"1", false},
                      NoUpdateCase{"FlagThatIsAWord", "Slate", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(UpdateMaterial, AWriteThatFailsPartWayLeavesTheLibraryExactly) {
    TempDir dir;
    const std::string path = CopyFixture(dir, "materials.mtl");
    const auto before = ReadAll(path);
    bool updated = true;
    {
        testing::FileSizeLimit limit(4096);  // the rewritten library needs about 14 KB
        ASSERT_TRUE(limit.Active());
        updated = UpdateMaterial(path, ChangedCherry());
    }
    EXPECT_FALSE(updated);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

TEST(UpdateMaterial, DamagedLibraryIsNotTouched) {
    TempDir dir;
    const std::string path = dir.File("broken.mtl");
    const auto broken = testing::Bytes("<LIB><MATERIAL NAME=\"Walnut\" DEFAULT=\"0\"></LIB>");
    testing::WriteAll(path, broken);
    MaterialRecord record;
    record.name = "Walnut";
    EXPECT_FALSE(UpdateMaterial(path, record));
    EXPECT_EQ(ReadAll(path), broken);
    EXPECT_FALSE(UpdateMaterial(dir.File("none.mtl"), record));
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.mtl")));
}

TEST(MaterialParameters, TakesOnlyAWholeRecord) {
    const ProcessParameters before = PatternedRecord(50);
    struct Case {
        const char* label;
        std::string data;
        bool taken;
    };
    const std::string whole = EncodeParameterBlock(PatternedRecord(60));
    for (const Case& c :
         {Case{"Whole", whole, true}, Case{"Empty", "", false}, Case{"NotBase64", "short", false},
          Case{"Decodes462", whole.substr(0, 616), false},
          Case{"Decodes464", whole.substr(0, 616) + "AAA=", false}}) {
        SCOPED_TRACE(c.label);
        MaterialRecord record;
        record.data = c.data;
        ProcessParameters params = before;
        EXPECT_EQ(MaterialParameters(record, params), c.taken);
        EXPECT_EQ(params.ToBytes(), (c.taken ? PatternedRecord(60) : before).ToBytes());
    }
}

struct ColourCase {
    const char* label;
    std::string text;
    MaterialColour expected;
};

class ParseMaterialColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ParseMaterialColourTest, ReadsTheValuesInOrder) {
    EXPECT_EQ(ParseMaterialColour(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseMaterialColourTest,
    ::testing::Values(
        ColourCase{
            "Full", "B:0.100,C:-0.200,R:0.300,G:0.400,BL:-1.000", {0.1, -0.2, 0.3, 0.4, -1.0}},
        ColourCase{"Partial", "B:-0.500,C:0.250", {-0.5, 0.25, 0, 0, 0}},
        ColourCase{"SpaceBeforeNumbers", "B: 0.5,C: 1", {0.5, 1.0, 0, 0, 0}},
        ColourCase{"StopsAtAWrongLabel", "B:0.5,X:0.7,R:0.9", {0.5, 0, 0, 0, 0}},
        ColourCase{"StopsAtAMissingNumber", "B:0.5,C:,R:0.9", {0.5, 0, 0, 0, 0}},
        ColourCase{"LongerPrecision", "B:0.12345,C:0,R:0,G:0,BL:0.5", {0.12345, 0, 0, 0, 0.5}},
        ColourCase{"Empty", "", {}}, ColourCase{"OnlyTheLabel", "B:", {}},
        ColourCase{"LowerCase", "b:0.5", {}}, ColourCase{"OtherShape", "0.5,0.5", {}},
        ColourCase{"CommaDecimals", "B:0,5,C:0,5", {0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FormatMaterialColour, WritesThreeDecimalsAndReadsBack) {
    const MaterialColour colour{0.1, -0.25, 1.0, -1.0, 0.0005};
    EXPECT_EQ(FormatMaterialColour(colour), "B:0.100,C:-0.250,R:1.000,G:-1.000,BL:0.001");
    const MaterialColour read = ParseMaterialColour(FormatMaterialColour(colour));
    EXPECT_EQ(read, (MaterialColour{0.1, -0.25, 1.0, -1.0, 0.001}));
}

}  // namespace
}  // namespace halvorn
