#include "documents/localisation/file_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/localisation/localisation_test_files.h"

namespace halvorn {
namespace {

int CountEntries(const std::filesystem::path& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

TEST(WriteFileAtomicallyTest, CreatesAndReplacesWithoutLeftovers) {
    testing::TempDir dir;
    const std::string path = dir.File("languages.xml");
    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    EXPECT_EQ(testing::ReadText(path), "first");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomically(path, std::string("sec\0nd", 6)));
    EXPECT_EQ(testing::ReadText(path), std::string("sec\0nd", 6));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    ASSERT_TRUE(WriteFileAtomically(path, ""));
    EXPECT_EQ(testing::ReadText(path), "");
    EXPECT_EQ(CountEntries(dir.Path()), 1);
}

TEST(WriteFileAtomicallyTest, LongPathWorks) {
    testing::TempDir dir;
    const std::string folder = dir.File(std::string(120, 'f')) + "/" + std::string(120, 'g');
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + std::string(60, 'h') + ".xml";
    ASSERT_GT(path.size(), 300u);
    ASSERT_TRUE(WriteFileAtomically(path, "long"));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "long");
}

TEST(WriteFileAtomicallyTest, FailureLeavesTheTargetAsItWas) {
    testing::TempDir dir;
    const std::string blocked = dir.File("blocked");
    std::filesystem::create_directories(blocked + "/keep");
    EXPECT_FALSE(WriteFileAtomically(blocked, "bytes"));
    EXPECT_TRUE(std::filesystem::is_directory(blocked + "/keep"));
    EXPECT_EQ(CountEntries(dir.Path()), 1);
    EXPECT_FALSE(WriteFileAtomically(dir.File("missing/file.xml"), "bytes"));
    EXPECT_FALSE(WriteFileAtomically(dir.Path().string() + "/", "bytes"));
}

TEST(ReadWholeFileTest, RefusesMissingFilesAndFolders) {
    testing::TempDir dir;
    std::string bytes = "old";
    EXPECT_FALSE(ReadWholeFile(dir.File("absent"), bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(ReadWholeFile(dir.Path().string(), bytes));
}

}  // namespace
}  // namespace halvorn
