// The controller's G-code: "Export G-code..." with scripted answers, the machine's G-code
// settings it stores, and the job estimate of the last final process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gcode/gcode_job.h"
#include "gcode/gcode_settings_file.h"
#include "gcode/gcode_texts.h"
#include "session/core/gcode_settings_store.h"
#include "tests/gcode/gcode_fixture.h"
#include "tests/session/controller_test_support.h"

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ControllerGcode : public SessionControllerTest {
  protected:
    void SetUp() override {
        SessionControllerTest::SetUp();
        fs::create_directories(settings.dataFolder);
        settings.model.maxSpeed = 20;
        Remake(HALVORN_STAGE_DIR "/");
    }

    /// A processed photo, ready to export; `mirror` as the record's mirroring.
    void Processed(bool mirror = false) {
        Open("dog.png");
        session->MutableWorkingSettings().params.mirrorEnabled = mirror ? 1 : 0;
        controller->FinalProcess();
        ASSERT_TRUE(prompts.told.empty());
        observer.changes.clear();
        prompts.asked.clear();
    }

    /// The program at `path` read as the job of the session's engraved file with `values`.
    ReadProgram ReadExport(const std::string& path, const GcodeDialogValues& values) {
        EXPECT_TRUE(engraved.Load(session->TempFilePath()));
        job = MakeGcodeJob(session->WorkingSettings(), values.settings,
                           engraved.View(values.flipHorizontal, values.flipVertical), "", "");
        return ReadChecked(ReadText(path), job);
    }

    EngravedFile engraved;
    GcodeJob job;
};

TEST_F(ControllerGcode, RefusedUntilTheEngravedFileIsCurrent) {
    Open("dog.png");
    controller->ExportGcode();
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].text, texts::kSaveRefused);
    EXPECT_EQ(prompts.told[0].caption, texts::kProcessingRequired);
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_FALSE(session->JobEstimate());

    // Processed, then changed again: refused once more, and no estimate is shown meanwhile.
    controller->FinalProcess();
    EXPECT_TRUE(session->JobEstimate());
    session->MutableWorkingSettings().params.speedPercent = 35.0f;
    prompts.told.clear();
    controller->ExportGcode();
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].text, texts::kSaveRefused);
    EXPECT_FALSE(session->JobEstimate());
}

TEST_F(ControllerGcode, WithoutASimulationTheEngravingIsStillExported) {
    Open("dog.png");
    session->MutableWorkingSettings().params.simulationEnabled = 0;
    controller->FinalProcess();
    prompts.asked.clear();
    ASSERT_FALSE(session->HasImageOf(ImageKind::Simulated));
    prompts.gcodeOptions = {std::nullopt};
    controller->ExportGcode();
    EXPECT_TRUE(prompts.told.empty());
    EXPECT_EQ(prompts.asked, std::vector<std::string>{"gcode options(Test Make, Test Model)"});
}

TEST_F(ControllerGcode, ExportsWithTheChosenSettingsAndFlips) {
    Processed(true);
    const GcodeSettings stored = LoadGcodeSettings(settings.dataFolder, settings.machineName,
                                                   session->WorkingSettings().model)
                                     .settings;
    // Cancelled at the first step: no file question, nothing stored.
    controller->ExportGcode();
    EXPECT_EQ(prompts.asked,
              std::vector<std::string>{"gcode options(Test Make, Test Model, mirror)"});
    EXPECT_EQ(prompts.gcodeRequest.settings, stored);
    EXPECT_EQ(prompts.gcodeRequest.defaults.rapidRateMmPerMin, 20 * 25.4 * 60);
    EXPECT_FALSE(fs::exists(GcodeSettingsPath(settings.dataFolder)));
    EXPECT_EQ(observer.gcodeStored, 0);

    GcodeDialogValues chosen{stored, true, false};
    chosen.settings.overscanMm = 1.5;
    chosen.settings.origin = GcodeOrigin::UpperLeft;
    chosen.settings.bidirectional = false;
    const std::string out = dir.File("dog.gcode");
    prompts.gcodeOptions = {chosen, chosen};
    prompts.paths = {std::nullopt, out};
    prompts.asked.clear();
    controller->ExportGcode();  // the file question cancelled: the settings are kept anyway
    EXPECT_EQ(observer.gcodeStored, 1) << "the other sessions are told";
    EXPECT_EQ(prompts.asked.back(), "save gcode(dog (ENGR).gcode)");
    EXPECT_EQ(prompts.proposal.folder, dir.Path().string() + "/");
    EXPECT_EQ(prompts.proposal.defaultExtension, "gcode");
    ASSERT_EQ(prompts.proposal.filters.size(), 1u);
    EXPECT_EQ(prompts.proposal.filters[0].patterns, "*.gcode");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(LoadGcodeSettings(settings.dataFolder, settings.machineName,
                                session->WorkingSettings().model)
                  .settings,
              chosen.settings);
    ASSERT_EQ(observer.changes.size(), 1u);
    EXPECT_TRUE(observer.changes[0].estimate);

    const int begun = observer.begun;
    controller->ExportGcode();
    EXPECT_TRUE(prompts.told.empty());
    EXPECT_EQ(observer.begun, begun + 1);
    EXPECT_EQ(observer.kinds.back(), WaitKind::Cursor);
    EXPECT_EQ(observer.changes.size(), 1u);  // the settings did not change this time
    EXPECT_EQ(observer.gcodeStored, 1);
    const ReadProgram read = ReadExport(out, chosen);
    ASSERT_EQ(read.burned.size(), static_cast<std::size_t>(job.image.width) *
                                      static_cast<std::size_t>(job.image.height));
    // The 1-bit engraving: a burned pixel is a black one of the flipped image, at full power.
    int burned = 0;
    const EngravingView view = job.image;
    for (int y = 0; y < view.height; ++y) {
        for (int x = 0; x < view.width; ++x) {
            const int sx = view.flipHorizontal ? view.width - 1 - x : x;
            const int sy = view.flipVertical ? view.height - 1 - y : y;
            const std::uint8_t byte = view.top[sy * view.stride + sx / 8];
            const bool black = ((byte >> (7 - sx % 8)) & 1) == 0;
            ASSERT_EQ(read.burned[static_cast<std::size_t>(y * view.width + x)] > 0, black)
                << x << ", " << y;
            burned += black;
        }
    }
    EXPECT_GT(burned, 0);
    // The estimate shown is that of the file as the export proposes it.
    const std::optional<GcodeResult> shown = session->JobEstimate();
    ASSERT_TRUE(shown && shown->Ok());
    EXPECT_NEAR(shown->estimate.seconds, read.seconds, 0.02 * read.seconds);
}

TEST_F(ControllerGcode, AFileThatCannotBeWrittenIsTold) {
    Processed();
    const std::string nowhere = dir.File("no/such/folder/dog.gcode");
    prompts.gcodeOptions = {
        GcodeDialogValues{LoadGcodeSettings(settings.dataFolder, settings.machineName,
                                            session->WorkingSettings().model)
                              .settings,
                          false, false}};
    prompts.paths = {nowhere};
    controller->ExportGcode();
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].text, gcode_texts::kWriteFailed);
    EXPECT_EQ(prompts.told[0].caption, texts::kError);
    EXPECT_EQ(prompts.told[0].detail, nowhere);
    EXPECT_FALSE(prompts.told[0].warning);
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_EQ(observer.begun, observer.ended);
}

TEST_F(ControllerGcode, ADamagedSettingsFileIsToldOnceAndTheDefaultsServe) {
    std::ofstream(GcodeSettingsPath(settings.dataFolder)) << "<HALVORN-GCODE";
    Open("dog.png");
    controller->FinalProcess();
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].text, gcode_texts::kSettingsFileDamaged);
    EXPECT_TRUE(session->JobEstimate());
    controller->FinalProcess();
    controller->ExportGcode();  // cancelled at its first step
    EXPECT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.gcodeRequest.settings, prompts.gcodeRequest.defaults);
}

TEST_F(ControllerGcode, TheEstimateFollowsTheMachineAndItsSettings) {
    Processed();
    const std::optional<GcodeResult> first = session->JobEstimate();
    ASSERT_TRUE(first && first->Ok());
    EXPECT_GT(first->estimate.burnMoves, 0u);

    // A machine half as fast: the burning takes twice as long.
    MachineModel slower = session->WorkingSettings().model;
    slower.maxSpeed = 10;
    controller->SelectMachine("Test Make", slower);
    EXPECT_TRUE(observer.Last().estimate);
    const std::optional<GcodeResult> second = session->JobEstimate();
    ASSERT_TRUE(second && second->Ok());
    EXPECT_NEAR(second->estimate.seconds, 2 * first->estimate.seconds,
                1e-9 * first->estimate.seconds);

    // Settings stored by another dialog reach the estimate when they are read anew.
    GcodeSettings wide = *session->GcodeSettingsInUse();
    wide.overscanMm = 20;
    ASSERT_TRUE(StoreGcodeSettings(settings.dataFolder, "Test Make", "Test Model", wide).ok);
    controller->ReloadGcodeSettings();
    EXPECT_TRUE(observer.Last().estimate);
    EXPECT_GT(session->JobEstimate()->estimate.head.Width(), second->estimate.head.Width() + 30);
    // Read again unchanged: nothing to work out anew.
    const std::size_t reported = observer.changes.size();
    controller->ReloadGcodeSettings();
    EXPECT_EQ(observer.changes.size(), reported);

    // A new photo takes the engraved file, and the estimate, with it.
    Open("cat.png");
    EXPECT_FALSE(session->JobEstimate());
}

}  // namespace
}  // namespace halvorn::testing
