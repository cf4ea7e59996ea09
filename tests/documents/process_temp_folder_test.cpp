/*
 * Checks the life of a private temporary folder below TEMP/ in the data folder, from Start, which
 * creates it and records its name in the settings, to Finish, which removes it.
 * RemoveStaleProcessFolders clears what ended programs left behind, and Start does this cleaning
 * too. A held lock marks a folder as in use, so the main cleaning test forks a child to act as a
 * second living owner and then lets it die. The fixture gives each test its own data folder.
 */
#include "documents/process_temp_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "tests/engine/test_files.h"

namespace halvorn {
namespace {

using testing::TempDir;

class ProcessTempFolderTest : public ::testing::Test {
  protected:
    AppSettings Settings() const {
        AppSettings s;
        s.dataFolder = dir.Path().string() + "/";
        return s;
    }
    std::string Base() const { return dir.Path().string() + "/TEMP/"; }

    /// A private folder as a program that died leaves it: lock file present, lock free.
    std::string DeadFolder(const std::string& name) const {
        const std::string folder = Base() + name;
        std::filesystem::create_directories(folder);
        testing::WriteAll(folder + "/" + kProcessFolderLock, {});
        testing::WriteAll(folder + "/gray.tmp", {1, 2, 3});
        return folder;
    }

    TempDir dir;
};

TEST_F(ProcessTempFolderTest, StartMakesAPrivateFolderAndFinishRemovesIt) {
    AppSettings settings = Settings();
    ProcessTempFolder first;
    ASSERT_TRUE(first.Start(settings));
    const std::string path = first.Path();
    EXPECT_EQ(TempFolderPath(settings), path);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with this prefix.
    EXPECT_EQ(settings.tempFolder.rfind("TEMP/run-", 0), 0u) << settings.tempFolder;
    EXPECT_EQ(settings.tempFolder.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The mask keeps the nine access bits, so the folder must have exactly mode 0700, with nothing
    // for group or others.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_FALSE(first.Start(settings)) << "one folder per object";

    // A second program on the same data folder gets a folder of its own.
    AppSettings other = Settings();
    ProcessTempFolder second;
    ASSERT_TRUE(second.Start(other));
    EXPECT_NE(second.Path(), path);
    EXPECT_TRUE(std::filesystem::is_directory(path)) << "a running owner's folder stays";

    // With a file inside, the folder can only go if Finish deletes its contents as well.
    testing::WriteAll(path + "gray.tmp", {1});
    first.Finish();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(first.Active());
    first.Finish();
    EXPECT_TRUE(std::filesystem::is_directory(second.Path()));
}

TEST_F(ProcessTempFolderTest, RelativeTempFolderIsRefused) {
    AppSettings settings;
    settings.dataFolder = "relative/";
    ProcessTempFolder folder;
    EXPECT_FALSE(folder.Start(settings));
    EXPECT_EQ(settings.tempFolder, "TEMP/");
}

TEST_F(ProcessTempFolderTest, OnlyFoldersOfDeadOwnersAreRemoved) {
    AppSettings settings = Settings();
    ProcessTempFolder running;
    ASSERT_TRUE(running.Start(settings));

    // The child reports through the first pipe that it owns its folder and then waits on the
    // second, so the parent cleans while that owner is certainly alive.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AppSettings childSettings = Settings();
        ProcessTempFolder own;
        char c = own.Start(childSettings) ? 'y' : 'n';
        if (::write(ready[1], &c, 1) != 1)
            ::_exit(1);
        if (::read(release[0], &c, 1) < 0)
            ::_exit(1);
        ::_exit(0);  // dies without removing its folder
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    const std::string dead = DeadFolder("run-dead01");
    const std::string deadStaging = DeadFolder(".new-dead02");
    // Without a lock file: young (being created right now) stays, old goes.
    std::filesystem::create_directories(Base() + "run-young1");
    std::filesystem::create_directories(Base() + "run-old001");
    // Set after creation, because creating the folder stamps it with the current time.
    std::filesystem::last_write_time(
        Base() + "run-old001",
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    // Not ours: another name, a file, a locked folder of a live child process.
    std::filesystem::create_directories(Base() + "keep");
    testing::WriteAll(Base() + "run-file", {});

    auto runFolders = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(Base()))
            n += e.path().filename().string().rfind("run-", 0) == 0 && e.is_directory();
        return n;
    };
    // The three are run-dead01, .new-dead02 and run-old001.
    EXPECT_EQ(RemoveStaleProcessFolders(Base()), 3);
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_FALSE(std::filesystem::exists(deadStaging));
    EXPECT_FALSE(std::filesystem::exists(Base() + "run-old001"));
    EXPECT_TRUE(std::filesystem::exists(Base() + "run-young1"));
    EXPECT_TRUE(std::filesystem::exists(Base() + "keep"));
    EXPECT_TRUE(std::filesystem::exists(Base() + "run-file"));
    EXPECT_TRUE(std::filesystem::exists(running.Path()));
    EXPECT_EQ(runFolders(), 3) << "ours, the child's and the young one";

    // The child dies holding its folder: the next start removes it.
    ASSERT_EQ(::write(release[1], &c, 1), 1);
    int status = 0;
    // Waiting for the child's end comes before the next Start, since its lock may be held until
    // then.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    AppSettings next = Settings();
    ProcessTempFolder later;
    ASSERT_TRUE(later.Start(next));
    // The count stays at three because Start removes the child's folder and adds one of its own.
    EXPECT_EQ(runFolders(), 3) << "ours, the new one and the young one";
    EXPECT_TRUE(std::filesystem::exists(running.Path()));
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
}

TEST_F(ProcessTempFolderTest, NothingToCleanIsFine) {
    EXPECT_EQ(RemoveStaleProcessFolders(Base()), 0);  // the folder does not exist
    EXPECT_EQ(RemoveStaleProcessFolders("relative/"), 0);
}

}  // namespace
}  // namespace halvorn
