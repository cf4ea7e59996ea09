#include "documents/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/documents/document_files.h"

namespace halvorn {
namespace {

using testing::Bytes;
using testing::ReadAll;
using TempDir = testing::DocumentDir;
using testing::WriteAll;

std::set<std::string> Listing(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(WriteFileAtomically, CreatesANewFileAndLeavesNothingElse) {
    TempDir dir;
    const std::string path = dir.File("new.mtl");
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("hello")));
    EXPECT_EQ(ReadAll(path), Bytes("hello"));
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"new.mtl"});
}

TEST(WriteFileAtomically, ReplacesALongerFileCompletely) {
    TempDir dir;
    const std::string path = dir.File("prefs.bin");
    WriteAll(path, std::vector<std::uint8_t>(5000, 'x'));
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("short")));
    EXPECT_EQ(ReadAll(path), Bytes("short"));
    ASSERT_TRUE(WriteFileAtomically(path, std::span<const std::uint8_t>{}));
    EXPECT_TRUE(ReadAll(path).empty());
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"prefs.bin"});
}

TEST(WriteFileAtomically, KeepsThePermissionsOfTheReplacedFile) {
    TempDir dir;
    const std::string path = dir.File("library.mch");
    WriteAll(path, Bytes("old"));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("new")));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(WriteFileAtomically, ReplacesTheFileALinkNamesAndKeepsTheLink) {
    TempDir dir;
    const std::string target = dir.File("real.hvp");
    const std::string link = dir.File("link.hvp");
    WriteAll(target, Bytes("old"));
    std::filesystem::create_symlink("real.hvp", link);
    ASSERT_TRUE(WriteFileAtomically(link, Bytes("new")));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAll(target), Bytes("new"));
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"link.hvp", "real.hvp"}));
}

TEST(WriteFileAtomically, CreatesTheFileADanglingLinkNames) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("sub"));
    std::filesystem::create_symlink("sub/later.hvp", dir.File("link.hvp"));
    ASSERT_TRUE(WriteFileAtomically(dir.File("link.hvp"), Bytes("new")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.hvp")));
    EXPECT_EQ(ReadAll(dir.File("sub/later.hvp")), Bytes("new"));
}

TEST(WriteFileAtomically, WorksWithAPathOfThreeHundredCharacters) {
    TempDir dir;
    std::filesystem::path folder = dir.Path();
    while (folder.string().size() < 240)
        folder /= std::string(60, 'd');
    std::filesystem::create_directories(folder);
    std::string path = (folder / "f").string();
    path += std::string(300 - path.size() - 4, 'n') + ".hvs";
    ASSERT_EQ(path.size(), 300u);
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("long")));
    EXPECT_EQ(ReadAll(path), Bytes("long"));
}

TEST(WriteFileAtomically, WorksWithTheLongestFileName) {
    TempDir dir;
    const std::string path = dir.File(std::string(255, 'n'));
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("x")));
    EXPECT_EQ(ReadAll(path), Bytes("x"));
    EXPECT_EQ(Listing(dir.Path()).size(), 1u);
}

struct FailureCase {
    const char* label;
    /// Prepares the folder and returns the path to write.
    std::function<std::string(const TempDir&)> setUp;
    /// The failure named: an error number, or 0 for "not a regular file".
    int error;
};

class WriteFileAtomicallyFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteFileAtomicallyFailureTest, ReturnsFalseAndChangesNothing) {
    TempDir dir;
    WriteAll(dir.File("bystander"), Bytes("keep"));
    const std::string path = GetParam().setUp(dir);
    const auto before = Listing(dir.Path());
    WriteFailure failure;
    EXPECT_FALSE(WriteFileAtomically(path, Bytes("payload"), &failure));
    EXPECT_EQ(Listing(dir.Path()), before);
    EXPECT_EQ(failure.notRegularFile, GetParam().error == 0);
    EXPECT_EQ(failure.systemError, GetParam().error);
    EXPECT_EQ(failure.Text(), GetParam().error == 0 ? std::string("not a regular file")
                                                    : std::string(std::strerror(GetParam().error)));
    EXPECT_EQ(ReadAll(dir.File("bystander")), Bytes("keep"));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, WriteFileAtomicallyFailureTest,
    ::testing::Values(
        FailureCase{"MissingFolder", [](const TempDir& d) { return d.File("none/file.mtl"); },
                    ENOENT},
        FailureCase{"ParentIsAFile", [](const TempDir& d) { return d.File("bystander/x.mtl"); },
                    ENOTDIR},
        FailureCase{"TargetIsAFolder",
                    [](const TempDir& d) {
                        std::filesystem::create_directory(d.File("folder.mtl"));
                        WriteAll(d.File("folder.mtl/inside"), Bytes("inside"));
                        return d.File("folder.mtl");
                    },
                    0},
        FailureCase{"TargetIsAPipe",
                    [](const TempDir& d) {
                        EXPECT_EQ(::mkfifo(d.File("pipe.hvp").c_str(), 0600), 0);
                        return d.File("pipe.hvp");
                    },
                    0},
        FailureCase{"LinkIntoAMissingFolder",
                    [](const TempDir& d) {
                        std::filesystem::create_symlink("none/target", d.File("dangling"));
                        return d.File("dangling");
                    },
                    ENOENT},
        FailureCase{"LinkLoop",
                    [](const TempDir& d) {
                        std::filesystem::create_symlink("loop2", d.File("loop1"));
                        std::filesystem::create_symlink("loop1", d.File("loop2"));
                        return d.File("loop1");
                    },
                    ELOOP},
        FailureCase{"EmptyPath", [](const TempDir&) { return std::string(); }, ENOENT},
        FailureCase{"FolderOnly", [](const TempDir& d) { return d.File("") + "/"; }, EISDIR}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WriteFileAtomically, AWriteThatFailsPartWayLeavesTheOldFileExactly) {
    TempDir dir;
    const std::string path = dir.File("HV_ENU.mtl");
    const auto old = Bytes("<old library/>");
    WriteAll(path, old);
    const std::vector<std::uint8_t> large(64 * 1024, 'n');
    bool written = true;
    WriteFailure failure;
    {
        testing::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        written = WriteFileAtomically(path, large, &failure);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(failure.Text(), std::strerror(EFBIG));  // as a full disk names ENOSPC
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"HV_ENU.mtl"});
    ASSERT_TRUE(WriteFileAtomically(path, large));  // the same write succeeds without the limit
    EXPECT_EQ(ReadAll(path), large);
}

TEST(AtomicFileWriter, PiecesReplaceTheTargetOnlyAtTheCommit) {
    TempDir dir;
    const std::string path = dir.File("job.gcode");
    WriteAll(path, Bytes("old"));
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    ASSERT_TRUE(writer.Write(std::string_view("G21 G90\n")));
    ASSERT_TRUE(writer.Write(Bytes("M5\n")));
    EXPECT_EQ(ReadAll(path), Bytes("old"));  // nothing is seen before the commit
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadAll(path), Bytes("G21 G90\nM5\n"));
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"job.gcode"});
    EXPECT_FALSE(writer.Write(Bytes("more")));  // committed: closed
}

TEST(AtomicFileWriter, AWriterGivenUpOrDestroyedLeavesTheTargetAndNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.File("job.gcode");
    WriteAll(path, Bytes("old"));
    {
        AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(path));
        ASSERT_TRUE(writer.Write(Bytes("half a job")));
    }
    AtomicFileWriter discarded;
    ASSERT_TRUE(discarded.Open(dir.File("other.gcode")));
    discarded.Discard();
    EXPECT_FALSE(discarded.Commit());
    EXPECT_EQ(ReadAll(path), Bytes("old"));
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"job.gcode"});
}

TEST(AtomicFileWriter, APieceThatFailsFailsTheCommitAndKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("job.gcode");
    WriteAll(path, Bytes("old"));
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    {
        testing::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(writer.Write(std::vector<std::uint8_t>(64 * 1024, 'X')));
    }
    EXPECT_FALSE(writer.Write(Bytes("small")));  // a failed writer stays failed
    EXPECT_FALSE(writer.Commit());
    EXPECT_EQ(ReadAll(path), Bytes("old"));
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"job.gcode"});
}

TEST(AtomicFileWriter, RefusesWhatWriteFileAtomicallyRefuses) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder.gcode"));
    AtomicFileWriter writer;
    EXPECT_FALSE(writer.Open(dir.File("folder.gcode")));
    EXPECT_FALSE(writer.Open(dir.File("none/job.gcode")));
    EXPECT_FALSE(writer.Write(Bytes("x")));
    EXPECT_FALSE(writer.Commit());
}

}  // namespace
}  // namespace halvorn
