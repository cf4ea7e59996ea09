#include "documents/localisation/language_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/localisation/localisation_test_files.h"

namespace halvorn {

void PrintTo(const LanguageEntry& e, std::ostream* os) {
    *os << "{" << e.name << ", " << e.library << ", " << e.number << ", "
        << (e.isDefault ? "default" : "-") << "}";
}

namespace {

const std::string kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Languages>\n";
const std::string kTail = "</Languages>\n";

struct ParseCase {
    const char* name;
    std::string file;
    LanguageList expected;
};

class ParseLanguageListTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseLanguageListTest, ReadsOneEntryPerLine) {
    EXPECT_EQ(ParseLanguageList(GetParam().file), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseLanguageListTest,
    ::testing::Values(
        ParseCase{
            "AsThisProgramWritesIt",
            kHead +
                "    <Language name=\"English\" dll=\"HV_ENU.lng\" default=\"true\" />\n"
                "    <Language name=\"Deutsch\" dll=\"HV_DEU.lng\" default=\"false\" />\n" +
                kTail,
            {{"English", "HV_ENU.lng", 45000, true}, {"Deutsch", "HV_DEU.lng", 45001, false}}},
        ParseCase{"AttributesInAnyOrderWithExtras",
                  "<Language default=\"true\" id=\"7\" dll=\"HV_DEU.lng\" lang=\"de\" "
                  "name=\"Deutsch\"/>\n"
                  "<Language dll='x' name=\"Fran\xC3\xA7"
                  "ais\" dll=\"HV_FRA.lng\">\n",
                  {{"Deutsch", "HV_DEU.lng", 45000, true},
                   {"Fran\xC3\xA7"
                    "ais",
                    "HV_FRA.lng", 45001, false}}},
        ParseCase{"EntryBrokenOverTwoLinesIsSkipped",
                  kHead +
                      "    <Language name=\"English\"\n"
                      "              dll=\"HV_ENU.lng\" default=\"true\" />\n"
                      "    <Language name=\"Deutsch\" dll=\"HV_DEU.lng\" default=\"false\" />\n" +
                      kTail,
                  {{"Deutsch", "HV_DEU.lng", 45000, false}}},
        ParseCase{"TwoDefaultsAreBothRead",
                  "<Language name=\"A\" dll=\"A.lng\" default=\"true\" />\n"
                  "<Language name=\"B\" dll=\"B.lng\" default=\"true\" />\n",
                  {{"A", "A.lng", 45000, true}, {"B", "B.lng", 45001, true}}},
        ParseCase{
            "CarriageReturnsDoNoHarm",
            "<Language name=\"English\" dll=\"HV_ENU.lng\" default=\"true\" />\r\n"
            "<Language name=\"Deutsch\" dll=\"HV_DEU.lng\" default=\"false\"/>\r\n",
            {{"English", "HV_ENU.lng", 45000, true}, {"Deutsch", "HV_DEU.lng", 45001, false}}},
        ParseCase{"DefaultMarkerIsExact",
                  "<Language name=\"A\" dll=\"A.lng\" default=\"TRUE\" />\n"
                  "<Language name=\"B\" dll=\"B.lng\" default=\" true\" />\n"
                  "<Language name=\"C\" dll=\"C.lng\" default=true />\n"
                  "<Language name=\"D\" dll=\"D.lng\" /> default=\"true\"\n",
                  {{"A", "A.lng", 45000, false},
                   {"B", "B.lng", 45001, false},
                   {"C", "C.lng", 45002, false},
                   {"D", "D.lng", 45003, true}}},
        ParseCase{"ValuesRunToTheNextQuote",
                  "<Language name=\"A\" dll=\"A.lng />\n"
                  "<Language name=\"B dll=\"B.lng\" />\n"
                  "<Language name=\"C\" dll=\"C.lng\" />\n",
                  // Line 2: the name runs to the quote after dll=, which then still finds B.lng.
                  {{"B dll=", "B.lng", 45000, false}, {"C", "C.lng", 45001, false}}},
        ParseCase{"MissingAttributeSkipsTheLine",
                  "<Language name=\"A\" />\n<Language dll=\"B.lng\" />\n",
                  {}},
        ParseCase{"EmptyValues", "<Language name=\"\" dll=\"\" />\n", {{"", "", 45000, false}}},
        ParseCase{"TwoEntriesOnOneLineGiveTheFirst",
                  "<Language name=\"A\" dll=\"A.lng\" /><Language name=\"B\" dll=\"B.lng\" "
                  "default=\"true\" />",
                  {{"A", "A.lng", 45000, true}}},
        ParseCase{"EmptyFile", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatLanguageListTest, WritesTheFixedLayout) {
    const LanguageList list = {{"English", "HV_ENU.lng", 45000, true},
                               {"Deutsch", "HV_DEU.lng", 45001, false}};
    EXPECT_EQ(FormatLanguageList(list),
              kHead +
                  "    <Language name=\"English\" dll=\"HV_ENU.lng\" default=\"true\" />\n"
                  "    <Language name=\"Deutsch\" dll=\"HV_DEU.lng\" default=\"false\" />\n" +
                  kTail);
    EXPECT_EQ(FormatLanguageList({}), kHead + kTail);
}

TEST(WriteLanguageListTest, WriteReadWriteGivesTheSameBytes) {
    testing::TempDir dir;
    const std::string path = dir.File("languages.xml");
    testing::WriteText(path,
                       "<Language lang=\"x\" dll=\"HV_ENU.lng\" name=\"English &amp; more\" />\n"
                       "<Language name=\"Deutsch\" dll=\"HV_DEU.lng\" default=\"true\" />\n"
                       "<Language name=\"Fran\xC3\xA7"
                       "ais\" dll=\"HV_FRA.lng\" />\n");
    LanguageList list;
    ASSERT_TRUE(ReadLanguageList(path, list));
    ASSERT_TRUE(WriteLanguageList(path, list, 45002));
    const std::string first = testing::ReadText(path);
    LanguageList again;
    ASSERT_TRUE(ReadLanguageList(path, again));
    EXPECT_EQ(again, list);
    ASSERT_TRUE(WriteLanguageList(path, again, 45002));
    EXPECT_EQ(testing::ReadText(path), first);
    EXPECT_EQ(LanguageBaseName(again), "HV_FRA");
}

TEST(WriteLanguageListTest, SetsExactlyTheGivenDefault) {
    testing::TempDir dir;
    LanguageList list = {
        {"A", "A.lng", 45000, true}, {"B", "B.lng", 45001, true}, {"C", "C.lng", 45002, false}};
    ASSERT_TRUE(WriteLanguageList(dir.File("languages.xml"), list, 45002));
    EXPECT_FALSE(list[0].isDefault);
    EXPECT_FALSE(list[1].isDefault);
    EXPECT_TRUE(list[2].isDefault);
    ASSERT_TRUE(WriteLanguageList(dir.File("languages.xml"), list, 12345));
    EXPECT_EQ(DefaultLanguage(list), nullptr);
    EXPECT_EQ(testing::ReadText(dir.File("languages.xml")).find("default=\"true\""),
              std::string::npos);
}

TEST(WriteLanguageListTest, FailedWriteKeepsTheFileButChangesTheFlags) {
    testing::TempDir dir;
    // A folder standing where the file should go: the rename over it fails.
    const std::string path = dir.File("languages.xml");
    std::filesystem::create_directories(path + "/inside");
    LanguageList list = {{"A", "A.lng", 45000, true}, {"B", "B.lng", 45001, false}};
    EXPECT_FALSE(WriteLanguageList(path, list, 45001));
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
    EXPECT_FALSE(list[0].isDefault);
    EXPECT_TRUE(list[1].isDefault);
    // No temporary file is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(dir.Path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);

    EXPECT_FALSE(WriteLanguageList(dir.File("no-such-folder/languages.xml"), list, 45000));
}

TEST(ReadLanguageListTest, MissingFileEmptiesTheList) {
    testing::TempDir dir;
    LanguageList list = {{"A", "A.lng", 45000, true}};
    EXPECT_FALSE(ReadLanguageList(dir.File("languages.xml"), list));
    EXPECT_TRUE(list.empty());
}

TEST(LanguageBaseNameTest, FollowsTheFirstDefault) {
    const struct {
        const char* name;
        LanguageList list;
        const char* baseName;
        const char* library;
    } cases[] = {
        {"empty", {}, "HV_ENU", "HV_ENU.lng"},
        {"noDefault", {{"Deutsch", "HV_DEU.lng", 45000, false}}, "HV_ENU", "HV_ENU.lng"},
        {"default",
         {{"English", "HV_ENU.lng", 45000, false}, {"Deutsch", "HV_DEU.lng", 45001, true}},
         "HV_DEU",
         "HV_DEU.lng"},
        {"firstOfTwoDefaults",
         {{"Deutsch", "HV_DEU.lng", 45000, true}, {"English", "HV_ENU.lng", 45001, true}},
         "HV_DEU",
         "HV_DEU.lng"},
        {"cutBeforeTheLastDot", {{"X", "HV.DEU.lng", 45000, true}}, "HV.DEU", "HV.DEU.lng"},
        {"noDot", {{"X", "HV_DEU", 45000, true}}, "HV_DEU", "HV_DEU"},
        {"onlyExtension", {{"X", ".lng", 45000, true}}, "", ".lng"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LanguageBaseName(c.list), c.baseName);
        EXPECT_EQ(SelectedLanguageLibrary(c.list), c.library);
    }
}

TEST(FindLanguageTest, ByNumberAndByExactLibrary) {
    const LanguageList list = {{"English", "HV_ENU.lng", 45000, false},
                               {"Deutsch", "HV_DEU.lng", 45001, false}};
    ASSERT_NE(FindLanguage(list, 45001), nullptr);
    EXPECT_EQ(FindLanguage(list, 45001)->name, "Deutsch");
    EXPECT_EQ(FindLanguage(list, 45002), nullptr);
    EXPECT_EQ(FindLanguage(list, 0), nullptr);
    ASSERT_NE(FindLanguageByLibrary(list, "HV_DEU.lng"), nullptr);
    EXPECT_EQ(FindLanguageByLibrary(list, "HV_DEU.lng")->number, 45001);
    EXPECT_EQ(FindLanguageByLibrary(list, "HV_deu.lng"), nullptr);
    EXPECT_EQ(FindLanguageByLibrary(list, "HV_DEU.lng "), nullptr);
}

}  // namespace
}  // namespace halvorn
