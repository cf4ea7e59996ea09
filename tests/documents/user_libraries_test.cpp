/*
 * Checks how a user's folder is filled from the application folder: libraries the user lacks are
 * copied over, and a marker file is looked up or written in one of the two places. StartFolders
 * supplies both folders, and its Install puts a named fixture into one of them under a chosen file
 * name. The library tests then call EnsureUserLibraries and look at what the user folder holds,
 * comparing bytes where a library is expected. The marker tests pass both folder paths explicitly,
 * application folder first.
 */
#include "documents/user_libraries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/background_removal_marker.h"
#include "tests/documents/settings_fixture.h"

namespace halvorn {
namespace {

using testing::FolderNames;
using testing::ReadAll;
using testing::StartFolders;

// One starting state of the two folders and the user libraries expected after the call. Fixtures
// are named by their source file; on disk they are installed as HV_ENU with the fixture's
// extension.
struct EnsureCase {
    const char* label;
    std::vector<std::string> application;  ///< fixture names installed as HV_ENU.*
    std::vector<std::string> user;         ///< fixture names already in the user folder
    bool userFolderExists;
    /// For .mtl and .mch: the fixture the user library must equal afterwards ("" = absent).
    std::string materials;
    std::string machines;
};

class EnsureUserLibrariesTest : public ::testing::TestWithParam<EnsureCase> {};

// Returns the last dot and what follows it: "HV_XYZ.mtl" gives ".mtl". A name without a dot makes
// rfind return npos, and substr then throws std::out_of_range, so fixture names need an extension.
std::string Extension(const std::string& name) {
    return name.substr(name.rfind('.'));
}

// Because an HV_XYZ fixture is installed under the HV_ENU name, the content found afterwards tells
// whether the user's library was kept or replaced by the application's. That works only while the
// two fixtures differ.
TEST_P(EnsureUserLibrariesTest, CopiesOnlyWhatIsMissing) {
    const StartFolders start;
    for (const std::string& fixture : GetParam().application)
        StartFolders::Install(start.App(), fixture, "HV_ENU" + Extension(fixture));
    if (GetParam().userFolderExists)
        std::filesystem::create_directories(start.User());
    for (const std::string& fixture : GetParam().user)
        StartFolders::Install(start.User(), fixture, "HV_ENU" + Extension(fixture));

    EnsureUserLibraries("HV_ENU", start.Folders());

    std::vector<std::string> expectedNames;
    for (const auto& [fixture, name] : {std::pair{GetParam().materials, "HV_ENU.mtl"},
                                        std::pair{GetParam().machines, "HV_ENU.mch"}}) {
        SCOPED_TRACE(name);
        // An empty fixture name means that the library must not have appeared. User() ends in a
        // separator, so the file name can be appended directly.
        if (fixture.empty()) {
            EXPECT_FALSE(std::filesystem::exists(start.User() + name));
            continue;
        }
        expectedNames.push_back(name);
        EXPECT_EQ(ReadAll(start.User() + name), ReadAll(testing::kSettingsData + fixture));
    }
    // The loop adds .mtl before .mch, but the vector comparison below depends on order; sorting
    // puts HV_ENU.mch first.
    std::sort(expectedNames.begin(), expectedNames.end());
    if (GetParam().userFolderExists) {
        EXPECT_EQ(FolderNames(start.User()), expectedNames) << "no temporary file is left";
    }
}

// UserFolderMissing has both application libraries present and still expects neither in the user
// folder: a missing folder is not filled.
INSTANTIATE_TEST_SUITE_P(
    Folders, EnsureUserLibrariesTest,
    ::testing::Values(
        EnsureCase{
            "BothMissing", {"HV_ENU.mtl", "HV_ENU.mch"}, {}, true, "HV_ENU.mtl", "HV_ENU.mch"},
        EnsureCase{"ExistingLibraryIsKept",
                   {"HV_ENU.mtl", "HV_ENU.mch"},
                   {"HV_XYZ.mtl"},
                   true,
                   "HV_XYZ.mtl",
                   "HV_ENU.mch"},
        EnsureCase{"BothExist",
                   {"HV_ENU.mtl", "HV_ENU.mch"},
                   {"HV_XYZ.mtl", "HV_XYZ.mch"},
                   true,
                   "HV_XYZ.mtl",
                   "HV_XYZ.mch"},
        EnsureCase{"ApplicationLacksOne", {"HV_ENU.mtl"}, {}, true, "HV_ENU.mtl", ""},
        EnsureCase{"ApplicationLacksBoth", {}, {}, true, "", ""},
        EnsureCase{"UserFolderMissing", {"HV_ENU.mtl", "HV_ENU.mch"}, {}, false, "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// The application folder holds HV_DEU.mtl but no HV_DEU.mch. The HV_ENU.mch beside it must not be
// copied as a substitute, so exactly one file arrives.
TEST(EnsureUserLibraries, UsesTheLanguageBaseName) {
    const StartFolders start;
    StartFolders::Install(start.App(), "HV_ENU.mtl", "HV_DEU.mtl");
    StartFolders::Install(start.App(), "HV_ENU.mch", "HV_ENU.mch");
    std::filesystem::create_directories(start.User());
    EnsureUserLibraries("HV_DEU", start.Folders());
    EXPECT_EQ(FolderNames(start.User()), std::vector<std::string>{"HV_DEU.mtl"});
}

// std::filesystem::exists follows links and reports false for a dangling one, so a copy that
// relied on it could write through the link and create its target. The other library must still be
// copied.
TEST(EnsureUserLibraries, DanglingLinkIsLeftAlone) {
    const StartFolders start;
    start.InstallEnglish();
    std::filesystem::create_directories(start.User());
    const std::string elsewhere = start.Dir().File("elsewhere.mtl");
    std::filesystem::create_symlink(elsewhere, start.User() + "HV_ENU.mtl");
    EnsureUserLibraries("HV_ENU", start.Folders());
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
    EXPECT_TRUE(std::filesystem::exists(start.User() + "HV_ENU.mch"));
}

struct MarkerCase {
    const char* label;
    bool inApplication;
    bool inUser;
    bool exists;
};

class MarkerExistsTest : public ::testing::TestWithParam<MarkerCase> {};

// The marker files are written empty, so it is their presence that counts, not their content.
TEST_P(MarkerExistsTest, EitherPlaceCounts) {
    const StartFolders start;
    std::filesystem::create_directories(start.User());
    const std::string name = "backgroundremovalnotsupported.txt";
    if (GetParam().inApplication)
        testing::WriteAll(start.App() + name, {});
    if (GetParam().inUser)
        testing::WriteAll(start.User() + name, {});
    EXPECT_EQ(BackgroundRemovalMarkerExists(start.App(), start.User(), name), GetParam().exists);
}

INSTANTIATE_TEST_SUITE_P(Places, MarkerExistsTest,
                         ::testing::Values(MarkerCase{"Nowhere", false, false, false},
                                           MarkerCase{"ApplicationFolder", true, false, true},
                                           MarkerCase{"UserFolder", false, true, true},
                                           MarkerCase{"Both", true, true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// Folder path plus empty name is the folder itself, which exists, so a bare existence check would
// wrongly report a marker. Writing reports failure through an empty path.
TEST(BackgroundRemovalMarker, EmptyNameIsNoMarker) {
    const StartFolders start;
    EXPECT_FALSE(BackgroundRemovalMarkerExists(start.App(), start.App(), ""));
    EXPECT_EQ(WriteBackgroundRemovalMarker(start.App(), start.App(), "", "x"), "");
}

// The return value is the full path of the file written. Success in the application folder must
// leave the user folder without a copy.
TEST(BackgroundRemovalMarker, IsWrittenIntoTheApplicationFolderWhenItCan) {
    const StartFolders start;
    std::filesystem::create_directories(start.User());
    const std::string name = "marker.txt";
    EXPECT_EQ(WriteBackgroundRemovalMarker(start.App(), start.User(), name, "Line one.\nTwo."),
              start.App() + name);
    // The UTF-8 byte order mark comes first and a line feed is added after the last line: 3 + 14 +
    // 1 = 18 bytes.
    const std::vector<std::uint8_t> expected = {0xEF, 0xBB, 0xBF, 'L',  'i', 'n', 'e', ' ', 'o',
                                                'n',  'e',  '.',  '\n', 'T', 'w', 'o', '.', '\n'};
    EXPECT_EQ(ReadAll(start.App() + name), expected);
    EXPECT_FALSE(std::filesystem::exists(start.User() + name));
    EXPECT_TRUE(BackgroundRemovalMarkerExists(start.App(), start.User(), name));
}

// The lookup takes the same two folders as the write, so a marker that fell back to the user
// folder is found again.
TEST(BackgroundRemovalMarker, GoesToTheUserFolderWhenTheApplicationFolderIsNotWritable) {
    const StartFolders start;
    std::filesystem::create_directories(start.User());
    // A folder that cannot be written to: it does not exist (the tests may run as root, for
    // whom permission bits do not stop a write).
    const std::string installed = start.Dir().File("usr/share/halvorn") + "/";
    const std::string name = "marker.txt";
    EXPECT_EQ(WriteBackgroundRemovalMarker(installed, start.User(), name, "x"),
              start.User() + name);
    EXPECT_TRUE(BackgroundRemovalMarkerExists(installed, start.User(), name));
    // Passing the missing folder in both places leaves nowhere to fall back to, which gives the
    // empty path.
    EXPECT_EQ(WriteBackgroundRemovalMarker(installed, installed, name, "x"), "")
        << "neither folder writable";
}

}  // namespace
}  // namespace halvorn
