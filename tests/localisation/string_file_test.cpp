/*
 * Pins down the text format of a string table, in which a line holds a number, a tab and an
 * escaped text. Parsing is checked on one good file and a list of bad ones, formatting against
 * exact bytes, and the two together by a round trip. Reading from disk has its own tests with
 * temporary files, because it can fail in ways that belong to no line.
 */
#include "documents/localisation/string_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/localisation/localisation_test_files.h"

namespace halvorn {
namespace {

TEST(ParseStringFileTest, ReadsEntriesEscapesAndSkipsCommentsAndBlankLines) {
    // Mixes what a hand-edited file may hold: a byte order mark, both line endings, a raw tab
    // inside a text and a last line without an ending. The literal is split after \x9F because C++
    // would take the following e as one more hex digit.
    const StringFileResult result = ParseStringFile(
        "\xEF\xBB\xBF# header comment\n"
        "\n"
        "40343\tError\n"
        "40747\tMissing.\\n\\nFiles:\\n\r\n"
        "40311\t\\tReady\n"
        "\r\n"
        "# another comment\n"
        "12\tback\\\\slash and\traw tab\n"
        "13\t\n"
        "14\tPunktgr\xC3\xB6\xC3\x9F"
        "e\n"
        "65535\tlast");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.error;
    const StringTable expected = {
        {12, "back\\slash and\traw tab"},
        {13, ""},
        {14,
         "Punktgr\xC3\xB6\xC3\x9F"
         "e"},
        {40311, "\tReady"},
        {40343, "Error"},
        {40747, "Missing.\n\nFiles:\n"},
        {65535, "last"},
    };
    EXPECT_EQ(result.table, expected);
}

struct BadFileCase {
    const char* name;
    std::string file;
    int line;
    const char* errorPart;
};

class ParseStringFileErrorTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(ParseStringFileErrorTest, RefusesTheFileAndNamesTheLine) {
    const BadFileCase& c = GetParam();
    const StringFileResult result = ParseStringFile(c.file);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.table.empty());
    EXPECT_EQ(result.line, c.line);
    EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << result.error;
}

// Numbers are plain digits from 1 to 65535. 000040343 is refused for its nine digits although its
// value would fit, and a carriage return is accepted only as part of a line ending.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseStringFileErrorTest,
    ::testing::Values(BadFileCase{"NoTab", "1\tok\n40343 Error\n", 2, "tab"},
                      BadFileCase{"SpacesOnly", "# c\n   \n", 2, "tab"},
                      BadFileCase{"NumberWithLetters", "4034x\tError\n", 1, "number"},
                      BadFileCase{"NumberZero", "0\tZero\n", 1, "number"},
                      BadFileCase{"NumberAboveRange", "65536\tBig\n", 1, "number"},
                      BadFileCase{"NumberWithSign", "+40\tSigned\n", 1, "number"},
                      BadFileCase{"NumberWithSpace", " 40\tSpaced\n", 1, "number"},
                      BadFileCase{"NumberMissing", "\tNo number\n", 1, "number"},
                      BadFileCase{"TooManyDigits", "000040343\tError\n", 1, "number"},
                      BadFileCase{"UnknownEscape", "1\tok\n\n2\tC:\\x\n", 3, "escape"},
                      BadFileCase{"TrailingBackslash", "1\tend\\\n", 1, "escape"},
                      BadFileCase{"Duplicate", "7\tone\n8\ttwo\n7\tthree\n", 3, "twice"},
                      BadFileCase{"InvalidUtf8", "1\tWei\xDF\n", 1, "UTF-8"},
                      BadFileCase{"ControlCharacter", "1\tbell\x07\n", 1, "control"},
                      BadFileCase{"CarriageReturnInsideLine", "1\tone\rtwo\n", 1, "control"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatStringFileTest, WritesHeaderAndEntriesInOrder) {
    // The entries are listed out of order on purpose; the output must run by ascending number, 9
    // first.
    const StringTable table = {{40343, "Error"}, {40311, "\tReady"}, {9, "a\\b\r\n"}};
    EXPECT_EQ(FormatStringFile(table, "Title\n\nMore"),
              "# Title\n#\n# More\n\n9\ta\\\\b\\r\\n\n40311\t\\tReady\n40343\tError\n");
    // Without a header the blank line that separates it from the entries goes as well.
    EXPECT_EQ(FormatStringFile(table, ""), "9\ta\\\\b\\r\\n\n40311\t\\tReady\n40343\tError\n");
}

TEST(FormatStringFileTest, RoundTripsEveryEscapableText) {
    // Texts that would change if an escape were skipped: number 2 holds a real backslash and n,
    // which must not come back as a line feed, and number 5 begins with the comment sign but
    // follows its number on the line.
    const StringTable table = {
        {1, ""},
        {2, "\\n is not a line feed"},
        {3, "\n\nThis feature\r\n\t%d%%"},
        {4, "trailing space "},
        {5, "#not a comment"},
        {6, "\\"},
        {7, "Bild/Raster-Mischung: \xE2\x97\x8F"},
    };
    const std::string bytes = FormatStringFile(table, "header");
    const StringFileResult read = ParseStringFile(bytes);
    ASSERT_TRUE(read.ok) << read.line << ": " << read.error;
    EXPECT_EQ(read.table, table);
    // Writing the table again must give the same bytes, so reading and saving a file in this
    // layout leaves it unchanged.
    EXPECT_EQ(FormatStringFile(read.table, "header"), bytes);
}

TEST(ReadStringFileTest, MissingFileOrFolderIsAnErrorWithoutLine) {
    testing::TempDir dir;
    // A folder is tried as well, since opening one can succeed on Linux and the failure then shows
    // at the first read.
    for (const std::string& path : {dir.File("absent.lng"), dir.Path().string()}) {
        SCOPED_TRACE(path);
        const StringFileResult result = ReadStringFile(path);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.line, 0);
        EXPECT_FALSE(result.error.empty());
    }
}

TEST(ReadStringFileTest, ReadsAFile) {
    testing::TempDir dir;
    testing::WriteText(dir.File("t.lng"), "40343\tError\r\n40783\tShow Split Window");
    const StringFileResult result = ReadStringFile(dir.File("t.lng"));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.table, (StringTable{{40343, "Error"}, {40783, "Show Split Window"}}));
}

}  // namespace
}  // namespace halvorn
