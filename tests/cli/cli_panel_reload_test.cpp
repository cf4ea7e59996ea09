// The command line passes every loaded record through the parameter panel's reload, as the
// window does: a parameter file or session file with an even edge extent engraves the same
// through both.
#include <gtest/gtest.h>

#include <filesystem>

#include "documents/app_folders.h"
#include "documents/initialise_settings.h"
#include "documents/parameter_file.h"
#include "session/core/parameter_panel_logic.h"
#include "session/core/session.h"
#include "tests/cli/run_program.h"

namespace halvorn {
namespace {

using testing::ProgramRun;
using testing::ReadAll;
using testing::TempDir;

// Each test runs the built program on a photo, repeats the same steps on a Session in this
// process, and compares the two engraved BMP files byte for byte. The `materials` run has to come
// first, because StartedSettings then reads its settings from the user folder which that run
// creates. Both sides get the same surface seed. On the Session side ReloadThroughPanel follows
// each step that brings in a record, and it makes the even extent odd before the final process
// reads it.
class CliPanelReload : public ::testing::Test {
  protected:
    std::string Xdg() const { return dir.File("xdg"); }
    std::string UserFolder() const { return Xdg() + "/Halvorn32/"; }

    ProgramRun Run(const std::vector<std::string>& arguments) const {
        return testing::RunProgram(HALVORN_CLI_PATH, arguments, Xdg(), dir.Path().string());
    }

    std::string Photo() const {
        const std::string to = dir.File("coffee.png");
        // copy_file without options throws when the target exists, so a test can call this only
        // once.
        std::filesystem::copy_file(HALVORN_TEST_DATA_DIR "/photos/coffee.png", to);
        return to;
    }

    AppSettings StartedSettings() const {
        AppSettings settings;
        const InitialiseResult r =
            InitialiseSettings(settings, "HV_ENU", {HALVORN_STAGE_DIR "/", UserFolder()});
        EXPECT_TRUE(r.ok) << r.message;
        return settings;
    }

    /// The window's engraving: final process, then the engraved image saved as BMP.
    std::vector<std::uint8_t> Engraved(Session& session) {
        EXPECT_TRUE(session.FinalProcess().ok);
        // The name is fixed, so a second call in the same test writes over the first file. Callers
        // keep the returned bytes, not the path.
        const std::string path = dir.File("window (ENGR).bmp");
        EXPECT_TRUE(session.SaveImage(ImageKind::Engraved, path, false, false).ok);
        return ReadAll(path);
    }

    TempDir dir;
};

TEST_F(CliPanelReload, AnEvenExtentFromAParameterFileEngravesAsInTheWindow) {
    const std::string photo = Photo();
    ASSERT_EQ(Run({"materials"}).status, 0);  // creates the user folder as a start does
    AppSettings settings = StartedSettings();

    ProcessParameters file = settings.params;
    file.edgesEnabled = 1;
    file.edgeExtent = 40;
    file.edgeStrength = 70;
    file.white = 300;  // loaded as 255
    ASSERT_TRUE(WriteParameterFile(dir.File("even.hvp"), file));
    // The program's working directory is the temporary folder, so the relative "even.hvp" is the
    // file just written there.
    const ProgramRun run = Run({"process", photo, "--params", "even.hvp", "--seed", "5", "--out",
                                "cli", "--formats", "engraved=bmp"});
    ASSERT_EQ(run.status, 0) << run.err;

    Session window(settings, HALVORN_STAGE_DIR "/");
    window.SetSurfaceSeed(5);
    ASSERT_TRUE(window.OpenImage(photo, OpenMode::Fresh).ok);
    // Opening and importing each bring in a record, so each gets its own reload, in that order.
    ReloadThroughPanel(window);
    ASSERT_TRUE(window.ImportParameters(dir.File("even.hvp")).ok);
    ReloadThroughPanel(window);
    EXPECT_EQ(window.WorkingSettings().params.edgeExtent, 41);
    EXPECT_EQ(window.WorkingSettings().params.white, 255);
    const auto expected = Engraved(window);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ReadAll(dir.File("cli/coffee (ENGR).bmp")), expected);

    // Without the reload the file's own extent would engrave differently.
    Session raw(settings, HALVORN_STAGE_DIR "/");
    raw.SetSurfaceSeed(5);
    ASSERT_TRUE(raw.OpenImage(photo, OpenMode::Fresh).ok);
    ASSERT_TRUE(raw.ImportParameters(dir.File("even.hvp")).ok);
    // The second session differs only in the two reload calls, so unequal bytes show that the
    // comparison above can detect a reload that did not happen.
    EXPECT_NE(Engraved(raw), expected);
}

TEST_F(CliPanelReload, AnEvenExtentFromASessionFileEngravesAsInTheWindow) {
    const std::string photo = Photo();
    ASSERT_EQ(Run({"materials"}).status, 0);
    AppSettings settings = StartedSettings();
    {
        // The block ends this session before the program opens the file it saved.
        Session saved(settings, HALVORN_STAGE_DIR "/");
        ASSERT_TRUE(saved.OpenImage(photo, OpenMode::Fresh).ok);
        ProcessParameters& p = saved.MutableWorkingSettings().params;
        p.edgesEnabled = 1;
        // Set directly in the record with no panel reload before the save, so correcting 24 to 25
        // is left to whoever loads the file.
        p.edgeExtent = 24;
        p.edgeStrength = -60;
        p.gamma = 0.0f;  // loaded as 1
        ASSERT_TRUE(saved.SaveSession(dir.File("work.hvs")).ok);
    }
    const ProgramRun run =
        Run({"session", "work.hvs", "--seed", "3", "--out", "cli", "--formats", "engraved=bmp"});
    ASSERT_EQ(run.status, 0) << run.err;

    Session window(settings, HALVORN_STAGE_DIR "/");
    window.SetSurfaceSeed(3);
    ASSERT_TRUE(window
                    .LoadSession(dir.File("work.hvs"),
                                 LibraryPath(UserFolder(), "HV_ENU", kMachineLibraryExtension),
                                 LibraryPath(UserFolder(), "HV_ENU", kMaterialLibraryExtension))
                    .ok);
    // Loading the session file is the only step that brings in a record here, so one reload is
    // enough: extent 24 becomes 25 and gamma 0 becomes 1.
    ReloadThroughPanel(window);
    EXPECT_EQ(window.WorkingSettings().params.edgeExtent, 25);
    EXPECT_EQ(window.WorkingSettings().params.gamma, 1.0f);
    const auto expected = Engraved(window);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ReadAll(dir.File("cli/coffee (ENGR).bmp")), expected);
}

}  // namespace
}  // namespace halvorn
