#include "documents/localisation/language_library.h"

#include <gtest/gtest.h>

#include <string>

#include "documents/localisation/string_file.h"
#include "tests/localisation/localisation_test_files.h"

namespace halvorn {
namespace {

using testing::Repeat;

const std::string kDot = "\xE2\x97\x8F";

class LanguageLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const StringTable table = {
            {40343, "Error"}, {1, Repeat("x", 600)}, {2, Repeat(kDot, 600)},
            {3, ""},          {4, "\tReady"},        {5, Repeat("m", 300)},
        };
        testing::WriteText(path_, FormatStringFile(table, "test library"));
    }

    testing::TempDir dir_;
    std::string path_ = dir_.File("HV_TST.lng");
};

TEST_F(LanguageLibraryTest, TextByNumber) {
    LanguageLibrary library;
    ASSERT_TRUE(library.Load(path_));
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_EQ(library.Path(), path_);
    const struct {
        const char* name;
        std::uint32_t number;
        std::string text;
    } cases[] = {
        {"plain", 40343, "Error"},
        {"escapesResolved", 4, "\tReady"},
        {"600CharactersCutTo511", 1, Repeat("x", 511)},
        {"600NonAsciiCharactersCutTo511", 2, Repeat(kDot, 511)},
        {"shortTextUncut", 5, Repeat("m", 300)},
        {"emptyTextIsMissing", 3, "[MISSING STRING]"},
        {"missingNumber", 40000, "[MISSING STRING]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(library.Text(c.number), c.text);
    }
}

TEST_F(LanguageLibraryTest, MenuText) {
    LanguageLibrary library;
    ASSERT_TRUE(library.Load(path_));
    const struct {
        const char* name;
        std::uint32_t number;
        std::string text;
    } cases[] = {
        {"plain", 40343, "Error"},
        {"cutTo255", 5, Repeat("m", 255)},
        {"emptyTextStaysEmpty", 3, ""},
        {"missingNumberIsEmpty", 40000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(library.MenuText(c.number), c.text);
    }
}

TEST_F(LanguageLibraryTest, NoLibraryGivesEmptyTexts) {
    LanguageLibrary library;
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.Text(40343), "");
    EXPECT_EQ(library.Text(40000), "");
    EXPECT_EQ(library.MenuText(40343), "");
}

TEST_F(LanguageLibraryTest, FailedLoadLeavesNoLibrary) {
    testing::WriteText(dir_.File("bad.lng"), "40343\tError\n40343\tagain\n");
    for (const std::string& bad : {dir_.File("absent.lng"), dir_.File("bad.lng")}) {
        SCOPED_TRACE(bad);
        LanguageLibrary library;
        ASSERT_TRUE(library.Load(path_));
        EXPECT_FALSE(library.Load(bad));
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_EQ(library.Path(), "");
        EXPECT_EQ(library.Text(40343), "");
    }
}

TEST_F(LanguageLibraryTest, FreeUnloads) {
    LanguageLibrary library;
    ASSERT_TRUE(library.Load(path_));
    library.Free();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.Text(40343), "");
}

}  // namespace
}  // namespace halvorn
