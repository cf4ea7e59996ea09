// "--report": the report page written by the command-line engraver, run as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/cli_options.h"
#include "tests/cli/run_program.h"

namespace halvorn {
namespace {

using testing::ProgramRun;
using testing::ReadAll;
using testing::TempDir;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

/// Standard output of a shell command, or nothing when it fails (a poppler tool missing).
std::optional<std::string> Shell(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        out.append(buffer, n);
    if (::pclose(pipe.release()) != 0)
        return std::nullopt;
    return out;
}

class ReportCli : public ::testing::Test {
  protected:
    ProgramRun Run(const std::vector<std::string>& arguments) const {
        return testing::RunProgram(HALVORN_CLI_PATH, arguments, dir.File("xdg"),
                                   dir.Path().string());
    }
    std::string Photo() const {
        const std::string to = dir.File("coffee.png");
        if (!std::filesystem::exists(to))
            std::filesystem::copy_file(std::string(HALVORN_TEST_DATA_DIR) + "/photos/coffee.png",
                                       to);
        return to;
    }

    TempDir dir;
};

TEST_F(ReportCli, WritesOneLetterPageWithSelectableText) {
    const std::string pdf = dir.File("coffee report.pdf");
    const ProgramRun run = Run({"process", Photo(), "--report", pdf, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");  // nothing from the GUI library either
    const auto bytes = ReadAll(pdf);
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "%PDF-");

    const auto info = Shell("pdfinfo '" + pdf + "'");
    if (!info)
        GTEST_SKIP() << "poppler-utils are not installed";
    EXPECT_TRUE(Contains(*info, "Pages:           1\n")) << *info;
    EXPECT_TRUE(Contains(*info, "612 x 792 pts (letter)")) << *info;
    const auto text = Shell("pdftotext '" + pdf + "' -");
    ASSERT_TRUE(text);
    EXPECT_TRUE(Contains(*text, "Process Parameters")) << *text;
    EXPECT_TRUE(Contains(*text, "File Path: " + Photo())) << *text;
}

TEST_F(ReportCli, AnExistingReportNeedsForceAndThePhotoIsNeverWrittenOver) {
    const std::string pdf = dir.File("old.pdf");
    {
        std::FILE* f = std::fopen(pdf.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("old", f);
        std::fclose(f);
    }
    ProgramRun run = Run({"process", Photo(), "--report", pdf});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "give --force")) << run.err;
    EXPECT_EQ(ReadAll(pdf).size(), 3u);

    run = Run({"process", Photo(), "--report", Photo(), "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "is a file this run reads")) << run.err;

    run = Run({"process", Photo(), "--report", pdf, "--force", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GT(ReadAll(pdf).size(), 1000u);
}

TEST_F(ReportCli, AReportThatCannotBeWrittenFailsTheRun) {
    const std::string pdf = dir.File("no/such/folder/r.pdf");
    const ProgramRun run = Run({"process", Photo(), "--report", pdf, "--quiet"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "could not be written")) << run.err;
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST(ReportOption, IsReadAndTakesOnePhoto) {
    const cli::ParseOutcome one = cli::ParseArguments({"process", "a.jpg", "--report", "r.pdf"});
    ASSERT_TRUE(one.ok) << one.error;
    EXPECT_EQ(one.options.reportPath, "r.pdf");
    const cli::ParseOutcome session = cli::ParseArguments({"session", "a.hvs", "--report=r.pdf"});
    ASSERT_TRUE(session.ok) << session.error;
    EXPECT_EQ(session.options.reportPath, "r.pdf");

    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"process", "a.jpg", "b.jpg", "--report", "r.pdf"},
          {"process", "a.jpg", "--report", ""},
          {"process", "a.jpg", "--report", "r.pdf", "--report", "s.pdf"},
          {"materials", "--report", "r.pdf"}}) {
        SCOPED_TRACE(refused.size());
        EXPECT_FALSE(cli::ParseArguments(refused).ok);
    }
}

}  // namespace
}  // namespace halvorn
