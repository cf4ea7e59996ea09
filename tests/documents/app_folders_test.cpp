#include "documents/app_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/documents/settings_fixture.h"

namespace halvorn {
namespace {

using testing::DocumentDir;
using testing::ScopedEnvironment;

/// Folders below the test's temporary folder: `layout` names what exists; every path in it
/// ending with "/" is a folder, the others are empty files.
struct LayoutCase {
    const char* label;
    std::vector<std::string> layout;
    std::string executable;  ///< relative to the temporary folder
    std::string expected;    ///< relative to the temporary folder
};

class AppFolderForExecutableTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(AppFolderForExecutableTest, ChoosesTheFolderOfTheDataFiles) {
    const DocumentDir dir;
    const std::string root = dir.Path().string() + "/";
    for (const std::string& entry : GetParam().layout) {
        if (entry.back() == '/') {
            std::filesystem::create_directories(root + entry);
        } else {
            std::filesystem::create_directories(std::filesystem::path(root + entry).parent_path());
            testing::WriteAll(root + entry, {});
        }
    }
    EXPECT_EQ(AppFolderForExecutable(root + GetParam().executable), root + GetParam().expected);
}

const std::string kLongFolder = std::string(150, 'a') + "/" + std::string(150, 'b') + "/";

INSTANTIATE_TEST_SUITE_P(
    Layouts, AppFolderForExecutableTest,
    ::testing::Values(
        LayoutCase{"BuildTree",
                   {"build/bin/halvorn", "build/bin/languages.xml", "build/share/halvorn/"},
                   "build/bin/halvorn",
                   "build/bin/"},
        LayoutCase{"Installed",
                   {"usr/bin/halvorn", "usr/share/halvorn/languages.xml"},
                   "usr/bin/halvorn",
                   "usr/share/halvorn/"},
        LayoutCase{"InstalledWithoutDataYet",
                   {"opt/bin/halvorn", "opt/share/halvorn/"},
                   "opt/bin/halvorn",
                   "opt/share/halvorn/"},
        LayoutCase{"PortableCopyWithoutData", {"copy/halvorn"}, "copy/halvorn", "copy/"},
        LayoutCase{"ShareIsAFileNotAFolder",
                   {"p/bin/halvorn", "p/share/halvorn"},
                   "p/bin/halvorn",
                   "p/bin/"},
        LayoutCase{"LongPath",
                   {kLongFolder + "bin/halvorn", kLongFolder + "bin/languages.xml"},
                   kLongFolder + "bin/halvorn",
                   kLongFolder + "bin/"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AppFolderForExecutable, PathWithoutAFolderGivesTheEmptyText) {
    EXPECT_EQ(AppFolderForExecutable("halvorn"), "");
    EXPECT_EQ(AppFolderForExecutable(""), "");
}

TEST(GetAppFolder, IsTheFolderOfThisProgram) {
    const std::string executable = ExecutablePath();
    ASSERT_FALSE(executable.empty());
    ASSERT_EQ(executable.front(), '/');
    const std::string folder = GetAppFolder();
    // The test programs live in build/tests/, which is no application folder and has no
    // share/halvorn/ beside it.
    EXPECT_EQ(folder, executable.substr(0, executable.rfind('/') + 1));
    EXPECT_TRUE(
        std::filesystem::exists(folder + std::filesystem::path(executable).filename().string()));
}

struct UserDataCase {
    const char* label;
    std::string xdgDataHome;
    std::string home;
    std::string expected;
};

class UserDataFolderForTest : public ::testing::TestWithParam<UserDataCase> {};

TEST_P(UserDataFolderForTest, FollowsTheDataHome) {
    const UserDataEnvironment environment{GetParam().xdgDataHome, GetParam().home};
    EXPECT_EQ(UserDataFolderFor(environment, "/opt/halvorn/"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, UserDataFolderForTest,
    ::testing::Values(
        UserDataCase{"DataHome", "/data/u", "/home/u", "/data/u/Halvorn32/"},
        UserDataCase{"DataHomeWithSlash", "/data/u/", "/home/u", "/data/u/Halvorn32/"},
        UserDataCase{"EmptyDataHome", "", "/home/u", "/home/u/.local/share/Halvorn32/"},
        UserDataCase{"RelativeDataHome", "data/u", "/home/u", "/home/u/.local/share/Halvorn32/"},
        UserDataCase{"HomeWithSlash", "", "/home/u/", "/home/u/.local/share/Halvorn32/"},
        UserDataCase{"NoHome", "", "", "/opt/halvorn/UserData/"},
        UserDataCase{"RelativeHome", "", "home/u", "/opt/halvorn/UserData/"},
        UserDataCase{"RelativeBoth", "d", "h", "/opt/halvorn/UserData/"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(GetUserDataFolder, CreatesTheFolderBelowTheDataHome) {
    const DocumentDir dir;
    const std::string dataHome = dir.File("deep/er/data");
    const ScopedEnvironment xdg("XDG_DATA_HOME", dataHome);
    const std::string folder = GetUserDataFolder("/nowhere/");
    EXPECT_EQ(folder, dataHome + "/Halvorn32/");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(GetUserDataFolder("/nowhere/"), folder) << "asking again is fine";
}

TEST(GetUserDataFolder, FallsBackToHomeWhenTheDataHomeIsEmpty) {
    const DocumentDir dir;
    const ScopedEnvironment xdg("XDG_DATA_HOME", std::string());
    const ScopedEnvironment home("HOME", dir.File("user"));
    const std::string folder = GetUserDataFolder("/nowhere/");
    EXPECT_EQ(folder, dir.File("user") + "/.local/share/Halvorn32/");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
}  // namespace halvorn
