#include "cli/output_plan.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace halvorn::cli
