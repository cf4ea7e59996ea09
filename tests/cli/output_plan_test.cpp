#include "cli/output_plan.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "cli/console.h"
#include "tests/engine/test_files.h"

namespace halvorn::cli {
namespace {

using testing::TempDir;

CliOptions WithOut(const std::string& folder, std::vector<FormatRequest> formats) {
    CliOptions o;
    o.command = Command::Process;
    o.outFolder = folder;
    o.formats = std::move(formats);
    return o;
}

TEST(PlanOutputs, NamesAsSaveImagesProposesThem) {
    AppSettings s;
    s.grayExtension = ".tif";  // one leading full stop is dropped
    s.originalExtension = "";  // no default type: BMP
    CliOptions o = WithOut("out/", {{ImageKind::Engraved, ""},
                                    {ImageKind::Simulated, "jpg"},
                                    {ImageKind::Grayscale, ""},
                                    {ImageKind::Original, ""}});
    o.imagePaths[static_cast<std::size_t>(ImageKind::Engraved)] = "given.png";
    o.exportParams = "p.hvp";
    const OutputPlan plan = PlanOutputs(o, "/photos/holiday.2024.jpg", s);
    ASSERT_EQ(plan.images.size(), 5u);
    EXPECT_EQ(plan.images[0].path, "given.png");
    EXPECT_EQ(plan.images[1].path, "out/holiday.2024 (ENGR).png");
    EXPECT_EQ(plan.images[1].kind, ImageKind::Engraved);
    EXPECT_EQ(plan.images[2].path, "out/holiday.2024 (SIM).jpg");
    EXPECT_EQ(plan.images[3].path, "out/holiday.2024 (GRAY).tif");
    EXPECT_EQ(plan.images[4].path, "out/holiday.2024 (ORIG).bmp");
    EXPECT_EQ(plan.parameters, "p.hvp");

    // Without --formats only the engraved image, in the default type.
    const OutputPlan engraved = PlanOutputs(WithOut("out", {}), "/photos/cat", s);
    ASSERT_EQ(engraved.images.size(), 1u);
    EXPECT_EQ(engraved.images[0].path, "out/cat (ENGR).png");
}

TEST(CheckOutputs, RefusesInputsRepeatsFoldersAndExistingFiles) {
    TempDir dir;
    const std::string input = dir.File("photo.png");
    testing::WriteAll(input, {1, 2, 3});
    testing::WriteAll(dir.File("old.png"), {4});
    std::filesystem::create_directories(dir.File("folder"));
    std::filesystem::create_symlink(input, dir.File("link.png"));
    ASSERT_EQ(::mkfifo(dir.File("pipe.png").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.File("pipe.png"), dir.File("link-to-pipe.png"));
    std::filesystem::create_symlink(dir.File("old.png"), dir.File("link-to-old.png"));
    const std::set<std::string> inputs = {CanonicalPath(input)};
    const std::set<std::string> written = {CanonicalPath(dir.File("earlier.png"))};

    struct Case {
        const char* name;
        std::vector<std::string> paths;
        bool force;
        const char* problem;  ///< nullptr: accepted
    };
    const std::string sub = dir.File("folder");
    for (const Case& c : {
             Case{"new_file", {dir.File("new.png")}, false, nullptr},
             Case{"new_file_in_new_folder", {dir.File("a/b/new.png")}, false, nullptr},
             Case{"the_input", {input}, true, "is a file this run reads"},
             Case{"the_input_spelt_otherwise", {sub + "/../photo.png"}, true, "this run reads"},
             Case{"the_input_through_a_link", {dir.File("link.png")}, true, "this run reads"},
             Case{"existing", {dir.File("old.png")}, false, "give --force"},
             Case{"existing_forced", {dir.File("old.png")}, true, nullptr},
             Case{"folder", {sub}, true, "is a folder"},
             Case{"pipe", {dir.File("pipe.png")}, false, "is not a regular file"},
             Case{"pipe_forced", {dir.File("pipe.png")}, true, "is not a regular file"},
             Case{"link_to_a_pipe", {dir.File("link-to-pipe.png")}, true, "not a regular file"},
             Case{"link_to_a_file_forced", {dir.File("link-to-old.png")}, true, nullptr},
             Case{"twice_in_the_plan",
                  {dir.File("x.png"), dir.File("./x.png")},
                  true,
                  "written twice"},
             Case{"written_before", {dir.File("earlier.png")}, true, "written twice"},
         }) {
        SCOPED_TRACE(c.name);
        OutputPlan plan;
        for (const std::string& p : c.paths)
            plan.images.push_back({ImageKind::Engraved, p});
        const std::vector<std::string> problems = CheckOutputs(plan, inputs, written, c.force);
        if (!c.problem) {
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
            EXPECT_EQ(problems[0].rfind(c.paths.back(), 0), 0u) << problems[0];
        }
    }
    // The parameter file is checked like the images.
    OutputPlan plan;
    plan.parameters = input;
    EXPECT_EQ(CheckOutputs(plan, inputs, written, true).size(), 1u);
}

TEST(Console, MessagesOnOneLineAndTheBar) {
    EXPECT_EQ(OneLine("The image could not be saved.\n\nPath: /x"),
              "The image could not be saved. Path: /x");
    EXPECT_EQ(OneLine("Missing Files:\nHV_ENU.mtl\nHV_ENU.mch\n"),
              "Missing Files: HV_ENU.mtl HV_ENU.mch");
    EXPECT_EQ(OneLine("a\r\nb"), "a b");
    EXPECT_EQ(ProgressBar::Line("x", 50), "x [###############               ]  50%");
    EXPECT_EQ(ProgressBar::Line("x", 140), "x [##############################] 100%");
    EXPECT_EQ(ProgressBar::Line("x", -3), "x [                              ]   0%");

    std::ostringstream out, err;
    {
        Console quiet(out, err, true, true);
        quiet.Progress().Start("a");
        quiet.Info("wrote x");
        quiet.Warning("x", "w");
        quiet.Error("x", "e\nf");
    }
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "halvorn-cli: x: e f\n");

    std::ostringstream barStream;
    {
        ProgressBar bar(barStream, true);
        bar.Start("step");
        bar.Update(0);
        bar.Update(10);
        bar.Update(10);
    }
    // Drawn twice (0 % and 10 %), then blanked when the bar goes.
    const std::string text = barStream.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '%'), 2);
    EXPECT_EQ(text.substr(text.size() - 1), "\r");
}

/// The percentages a bar drew, in order, and the longest line.
std::vector<int> DrawnPercents(const std::string& text, std::size_t& longest) {
    std::vector<int> percents;
    longest = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\r', start), text.size());
        const std::string line = text.substr(start, end - start);
        longest = std::max(longest, line.size());
        if (line.size() >= 4 && line.back() == '%' &&
            line.find_first_not_of(' ') != std::string::npos)
            percents.push_back(std::stoi(line.substr(line.size() - 4, 3)));
        start = end + 1;
    }
    return percents;
}

TEST(ProgressBar, OneBarPerPhotoRisesToOneHundredWithinTheTerminal) {
    std::ostringstream stream;
    {
        ProgressBar bar(stream, true, 70);
        bar.Start("a photo with a rather long name.jpg: opening");
        bar.Phase(0, 20);
        for (int p : {0, 50, 100, 0, 30})  // every operation of a step restarts at 0
            bar.Update(p);
        bar.Phase(20, 70, "a photo with a rather long name.jpg: final process");
        for (int p : {10, 90, 40})
            bar.Update(p);
        bar.Clear();  // a message
        bar.Phase(70, 100, "a photo with a rather long name.jpg: saving simulated");
        bar.Update(50);
        bar.Done();
    }
    std::size_t longest = 0;
    const std::vector<int> percents = DrawnPercents(stream.str(), longest);
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << stream.str();
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_LT(longest, 70u);
    EXPECT_NE(stream.str().find("...: saving simulated"), std::string::npos) << stream.str();

    // Lines cut to any width stay shorter than it; UTF-8 names are cut between characters.
    const std::string name = "\xC3\xA4\xC3\xB6\xC3\xBC photo \xE2\x82\xAC.jpg: opening";
    for (int columns = 1; columns < 80; ++columns) {
        const std::string line = ProgressBar::Line(name, 42, columns);
        EXPECT_LT(line.size(), static_cast<std::size_t>(std::max(columns, 4))) << columns;
        EXPECT_NE(line.find("42%"), std::string::npos) << columns;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            if ((c & 0xC0) == 0x80) {
                ASSERT_GT(i, 0u);
                EXPECT_GE(static_cast<unsigned char>(line[i - 1]), 0x80) << columns << ": " << line;
            }
        }
    }
}

}  // namespace
}  // namespace halvorn::cli
