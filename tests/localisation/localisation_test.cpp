#include "documents/localisation/localisation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "documents/localisation/handoff_file.h"
#include "tests/localisation/localisation_test_files.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;

std::string ListFile(const std::string& defaultLibrary) {
    LanguageList list = {{"English", "HV_ENU.lng", 45000, false},
                         {"Deutsch", "HV_DEU.lng", 45001, false}};
    for (auto& entry : list)
        entry.isDefault = entry.library == defaultLibrary;
    return FormatLanguageList(list);
}

/// The library marked default in a languages.xml; "" when none or no file.
std::string DefaultIn(const std::string& path) {
    LanguageList list;
    ReadLanguageList(path, list);
    const LanguageEntry* entry = DefaultLanguage(list);
    return entry ? entry->library : "";
}

/// An application folder with English and German libraries and a master list, and an empty
/// user data folder.
class LocalisationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(app_);
        std::filesystem::create_directories(user_);
        testing::WriteText(App("HV_ENU.lng"), "40343\tError\n40411\tSession\n");
        testing::WriteText(App("HV_DEU.lng"), "40343\tFehler\n40411\tSitzung\n");
        WriteMaster("HV_ENU.lng");
    }

    std::string App(const std::string& name) const { return app_ + "/" + name; }
    std::string User(const std::string& name) const { return user_ + "/" + name; }
    void WriteMaster(const std::string& defaultLibrary) {
        testing::WriteText(App("languages.xml"), ListFile(defaultLibrary));
    }
    void WriteUserCopy(const std::string& defaultLibrary) {
        testing::WriteText(User("languages.xml"), ListFile(defaultLibrary));
    }
    void WriteHandOff(const std::string& bytes) {
        testing::WriteText(App(std::string(kHandOffFileName)), bytes);
    }
    LocalisationFolders Folders() const { return {app_ + "/", user_ + "/"}; }

    testing::TempDir dir_;
    std::string app_ = dir_.File("app");
    std::string user_ = dir_.File("user");
};

struct StartCase {
    const char* name;
    std::optional<std::string> userDefault;  ///< user copy present with this default
    std::optional<std::string> handOff;      ///< hand-off file present with these bytes
    bool handOffNewer;                       ///< hand-off written after the user copy
    const char* expectedError;               ///< text 40343 after start
    const char* expectedUserDefault;
    const char* expectedMasterDefault;
    const char* expectedListDefault;  ///< default of the list held in memory
};

class LocalisationStartTest : public LocalisationTest,
                              public ::testing::WithParamInterface<StartCase> {};

TEST_P(LocalisationStartTest, ChoosesTheLanguage) {
    const StartCase& c = GetParam();
    if (c.userDefault) {
        WriteUserCopy(*c.userDefault);
        testing::SetAge(User("languages.xml"), c.handOffNewer ? 2h : 1min);
    }
    if (c.handOff) {
        WriteHandOff(*c.handOff);
        testing::SetAge(App(std::string(kHandOffFileName)), 1h);
    }
    const std::string masterBefore = testing::ReadText(App("languages.xml"));

    Localisation localisation;
    localisation.Start(Folders());

    EXPECT_EQ(localisation.Text(40343), c.expectedError);
    EXPECT_EQ(DefaultIn(User("languages.xml")), c.expectedUserDefault);
    EXPECT_EQ(DefaultIn(App("languages.xml")), c.expectedMasterDefault);
    const LanguageEntry* inMemory = DefaultLanguage(localisation.Languages());
    EXPECT_EQ(inMemory ? inMemory->library : "", c.expectedListDefault);
    EXPECT_FALSE(std::filesystem::exists(App(std::string(kHandOffFileName))));
    if (!c.handOff) {
        EXPECT_EQ(testing::ReadText(App("languages.xml")), masterBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalisationStartTest,
    ::testing::Values(
        // No user copy yet: the master is copied.
        StartCase{"FirstStart", std::nullopt, std::nullopt, false, "Error", "HV_ENU.lng",
                  "HV_ENU.lng", "HV_ENU.lng"},
        // The user's own choice stands while no installer hand-off is newer.
        StartCase{"UserChoiceKept", "HV_DEU.lng", std::nullopt, false, "Fehler", "HV_DEU.lng",
                  "HV_ENU.lng", "HV_DEU.lng"},
        StartCase{"OlderHandOffCopiesNothing", "HV_DEU.lng", "Setup\nENU\n", false, "Fehler",
                  "HV_DEU.lng", "HV_ENU.lng", "HV_ENU.lng"},
        // A newer hand-off refreshes the user copy and its code becomes the default of both.
        StartCase{"NewerHandOff", "HV_ENU.lng", "Setup\r\nDEU\r\n", true, "Fehler", "HV_DEU.lng",
                  "HV_DEU.lng", "HV_DEU.lng"},
        StartCase{"HandOffAtFirstStart", std::nullopt, "Setup\nDEU", false, "Fehler", "HV_DEU.lng",
                  "HV_DEU.lng", "HV_DEU.lng"},
        // Lower case: library names compare with case at the copy step, so the user copy and
        // the loaded library stay English, but the upper-cased code sets the master's default.
        StartCase{"LowerCaseHandOff", std::nullopt, "Setup\ndeu\n", false, "Error", "HV_ENU.lng",
                  "HV_DEU.lng", "HV_DEU.lng"},
        StartCase{"HandOffWithBlanksAroundTheCode", std::nullopt, "Setup\n DEU \n", false, "Error",
                  "HV_ENU.lng", "HV_DEU.lng", "HV_DEU.lng"},
        StartCase{"HandOffUnknownLanguage", std::nullopt, "Setup\nFRA\n", false, "Error",
                  "HV_ENU.lng", "HV_ENU.lng", "HV_ENU.lng"},
        StartCase{"HandOffWithoutSecondLine", std::nullopt, "Setup", false, "Error", "HV_ENU.lng",
                  "HV_ENU.lng", "HV_ENU.lng"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalisationTest, CopiedUserCopyIsNewerThanTheHandOff) {
    WriteUserCopy("HV_ENU.lng");
    testing::SetAge(User("languages.xml"), 2h);
    WriteHandOff("Setup\nDEU\n");
    testing::SetAge(App(std::string(kHandOffFileName)), 1h);
    const auto handOffTime = std::filesystem::last_write_time(App(std::string(kHandOffFileName)));
    Localisation localisation;
    localisation.Start(Folders());
    EXPECT_GT(std::filesystem::last_write_time(User("languages.xml")), handOffTime);
}

TEST_F(LocalisationTest, NoDefaultLoadsEnglishAndNamesItsLibraries) {
    WriteMaster("none");
    Localisation localisation;
    localisation.Start(Folders());
    EXPECT_EQ(localisation.Languages().size(), 2u);
    EXPECT_EQ(localisation.Text(40343), "Error");
    EXPECT_EQ(localisation.BaseName(false), "HV_ENU");
    EXPECT_EQ(localisation.BaseName(true), app_ + "/HV_ENU");
}

TEST_F(LocalisationTest, NoLanguageListAnywhere) {
    std::filesystem::remove(App("languages.xml"));
    Localisation localisation;
    localisation.Start(Folders());
    EXPECT_TRUE(localisation.Languages().empty());
    EXPECT_FALSE(std::filesystem::exists(User("languages.xml")));
    EXPECT_EQ(localisation.Text(40343), "Error");
    EXPECT_EQ(localisation.BaseName(false), "HV_ENU");
}

TEST_F(LocalisationTest, MissingLibraryGivesEmptyTexts) {
    WriteUserCopy("HV_DEU.lng");
    std::filesystem::remove(App("HV_DEU.lng"));
    Localisation localisation;
    localisation.Start(Folders());
    EXPECT_FALSE(localisation.Library().IsLoaded());
    EXPECT_EQ(localisation.Text(40343), "");
    EXPECT_EQ(localisation.BaseName(false), "HV_DEU");
}

TEST_F(LocalisationTest, FoldersWithoutSeparatorAreJoined) {
    Localisation localisation;
    localisation.Start({app_, user_});
    EXPECT_EQ(localisation.Text(40343), "Error");
    EXPECT_TRUE(std::filesystem::exists(User("languages.xml")));
    EXPECT_EQ(localisation.UserListPath(), User("languages.xml"));
}

class SelectLanguageTest : public LocalisationTest {
  protected:
    void SetUp() override {
        LocalisationTest::SetUp();
        localisation_.Start(Folders());
        ASSERT_EQ(localisation_.Text(40343), "Error");
        userCopyBefore_ = testing::ReadText(User("languages.xml"));
    }

    EnsureUserLibrariesFn Recorder() {
        return [this](const std::string& baseName) { ensured_.push_back(baseName); };
    }

    Localisation localisation_;
    std::vector<std::string> ensured_;
    std::string userCopyBefore_;
};

TEST_F(SelectLanguageTest, SwitchesLoadsWritesAndEnsuresLibraries) {
    const SelectLanguageResult result = localisation_.SelectLanguage(45001, Recorder());
    EXPECT_EQ(result.outcome, SelectLanguageOutcome::Loaded);
    EXPECT_TRUE(result.listWritten);
    EXPECT_EQ(localisation_.Text(40343), "Fehler");
    EXPECT_EQ(DefaultIn(User("languages.xml")), "HV_DEU.lng");
    EXPECT_EQ(DefaultIn(App("languages.xml")), "HV_ENU.lng");
    EXPECT_EQ(ensured_, std::vector<std::string>{"HV_DEU"});
    EXPECT_EQ(localisation_.BaseName(true), app_ + "/HV_DEU");

    // The choice holds at the next start.
    Localisation next;
    next.Start(Folders());
    EXPECT_EQ(next.Text(40343), "Fehler");
}

TEST_F(SelectLanguageTest, UnknownNumberChangesNothing) {
    const SelectLanguageResult result = localisation_.SelectLanguage(45002, Recorder());
    EXPECT_EQ(result.outcome, SelectLanguageOutcome::NotFound);
    EXPECT_EQ(localisation_.Text(40343), "Error");
    EXPECT_TRUE(ensured_.empty());
    EXPECT_EQ(testing::ReadText(User("languages.xml")), userCopyBefore_);
}

TEST_F(SelectLanguageTest, FailedLoadLeavesNoLibrary) {
    std::filesystem::remove(App("HV_DEU.lng"));
    const SelectLanguageResult result = localisation_.SelectLanguage(45001, Recorder());
    EXPECT_EQ(result.outcome, SelectLanguageOutcome::LoadFailed);
    EXPECT_FALSE(result.listWritten);
    EXPECT_FALSE(localisation_.Library().IsLoaded());
    EXPECT_EQ(localisation_.Text(40343), "");
    EXPECT_TRUE(ensured_.empty());
    EXPECT_EQ(testing::ReadText(User("languages.xml")), userCopyBefore_);
}

TEST_F(SelectLanguageTest, LibraryOutsideTheApplicationFolderIsRefused) {
    testing::WriteText(User("HV_DEU.lng"), "40343\tFehler\n");
    testing::WriteText(User("languages.xml"),
                       "<Language name=\"Deutsch\" dll=\"../user/HV_DEU.lng\" />\n");
    Localisation localisation;
    localisation.Start(Folders());
    ASSERT_EQ(localisation.Languages().size(), 1u);
    const SelectLanguageResult result = localisation.SelectLanguage(45000, nullptr);
    EXPECT_EQ(result.outcome, SelectLanguageOutcome::LoadFailed);
    EXPECT_EQ(localisation.Text(40343), "");
}

TEST_F(SelectLanguageTest, UnwritableUserCopyStillSwitches) {
    std::filesystem::remove_all(user_);
    const SelectLanguageResult result = localisation_.SelectLanguage(45001, nullptr);
    EXPECT_EQ(result.outcome, SelectLanguageOutcome::Loaded);
    EXPECT_FALSE(result.listWritten);
    EXPECT_EQ(localisation_.Text(40343), "Fehler");
    EXPECT_EQ(localisation_.BaseName(false), "HV_DEU");
}

TEST(HandOffFileTest, ReadsTheSecondLine) {
    testing::TempDir dir;
    const std::string path = dir.File(std::string(kHandOffFileName));
    const struct {
        const char* name;
        std::string bytes;
        std::string line;
        std::string code;
    } cases[] = {
        {"plain", "Setup\nENU\n", "ENU", "ENU"},
        {"crlf", "Setup\r\nDEU\r\n", "DEU", "DEU"},
        {"lowerCase", "Setup\ndeu", "deu", "DEU"},
        {"blanksAndPunctuation", "x\n de-u.\r\nmore\n", " de-u.", "DEU"},
        {"digitsKept", "x\nFR2\n", "FR2", "FR2"},
        {"nonAsciiBytesDropped", "x\nD\xC3\x9C\n", "D\xC3\x9C", "D"},
        {"oneLineOnly", "ENU", "", ""},
        {"emptySecondLine", "Setup\n\nENU\n", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WriteText(path, c.bytes);
        EXPECT_EQ(ReadHandOffLine(path), c.line);
        EXPECT_EQ(ReadHandOffCode(path), c.code);
    }
    EXPECT_EQ(ReadHandOffLine(dir.File("absent.txt")), std::nullopt);
    EXPECT_EQ(ReadHandOffCode(dir.File("absent.txt")), std::nullopt);
    EXPECT_EQ(HandOffLibraryName("DEU"), "HV_DEU.lng");
    EXPECT_EQ(HandOffLibraryName("\xE9"), "HV_\xC3\xA9.lng");
}

}  // namespace
}  // namespace halvorn
