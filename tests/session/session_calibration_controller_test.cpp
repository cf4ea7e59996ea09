// The controller's test card, the saving of a calibrated material and the quality readout after
// Final Process, with scripted answers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "calibration/calibration_text.h"
#include "calibration/card_layout_json.h"
#include "documents/app_folders.h"
#include "documents/material_library.h"
#include "documents/parameter_block.h"
#include "tests/session/controller_test_support.h"
#include "tests/session/post_queue.h"

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kTextMaterialNotSaved = 41689;
constexpr int kTextCardNotMade = 41690;

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class CalibrationControllerTest : public SessionControllerTest {
  protected:
    /// A calibration as the dialog hands it back: the working material as base, its record
    /// with other mark colours as the fitted one.
    CalibrationResult Calibrated(const std::string& name, const std::string& type = "Wood") {
        const CalibrationStart start = controller->CalibrationStartNow();
        CalibrationResult r;
        r.base = start.current;
        r.layout.dpi = 300.0f;
        r.layout.params = start.current.settings.params;
        r.outcome.params = start.current.settings.params;
        r.outcome.params.markModel = 2;
        r.outcome.params.markColours[0] = {90, 60, 30};
        r.name = name;
        r.type = type;
        return r;
    }

    std::vector<MaterialRecord> UserMaterials() const {
        return ListMaterials(controller->CalibrationStartNow().to.userLibrary,
                             MaterialFilter::Working);
    }

    ProcessParameters StoredParameters(const std::string& name) const {
        ProcessParameters p;
        for (const MaterialRecord& m : UserMaterials()) {
            if (m.name == name) {
                EXPECT_TRUE(MaterialParameters(m, p));
            }
        }
        return p;
    }

    void WriteUserLibrary() {
        fs::create_directories(settings.dataFolder);
        fs::copy_file(std::string(HALVORN_STAGE_DIR) + "/HV_ENU.mtl",
                      controller->CalibrationStartNow().to.userLibrary,
                      fs::copy_options::overwrite_existing);
    }
};

TEST_F(CalibrationControllerTest, TestCardWithItsLayoutAndItsGcode) {
    Open();  // the material's settings: screen, threshold, power 40 %
    session->MutableWorkingSettings().model.maxSpeed = 20.0;  // inches per second, for F
    TestCardOptions options;
    options.powers = {40.0f, 70.0f};
    options.gcode = true;
    prompts.cardChoices = {options};
    const std::string path = dir.File("my card.png");
    prompts.paths = {path};
    controller->MakeTestCard();

    ASSERT_TRUE(prompts.cardStart);
    EXPECT_EQ(prompts.cardStart->powerPercent, 40.0f) << "the working power";
    EXPECT_EQ(prompts.cardStart->unit, SizeUnit::Millimetres);
    EXPECT_EQ(prompts.asked.back(),
              "save card(" + dir.Path().string() + ", Test Card (Test board))")
        << "the photograph's folder";
    for (const SessionMessage& m : prompts.told)
        ADD_FAILURE() << m.text << " " << m.detail;
    ASSERT_TRUE(fs::exists(path));
    std::string why;
    const std::optional<CardLayout> layout = ReadLayoutFile(dir.File("my card.json"), &why);
    ASSERT_TRUE(layout) << why;
    ASSERT_EQ(layout->rows.size(), 2u);
    EXPECT_EQ(layout->rows[0].powerPercent, 40.0f);
    EXPECT_EQ(layout->rows[1].powerPercent, 70.0f);
    EXPECT_EQ(layout->dpi, 300.0f) << "at the engraver's resolution";
    EXPECT_EQ(layout->materialName, "Test board");

    const std::string gcode = ReadText(dir.File("my card.gcode"));
    EXPECT_NE(gcode.find("; Test card: my card.png"), std::string::npos);
    EXPECT_NE(gcode.find("; Power 40% = S400"), std::string::npos);
    // The second row's wedge and solid patch, each an area at its power.
    EXPECT_EQ(CountOf(gcode, ": power 70% = S700\n"), 2u);
    EXPECT_EQ(observer.begun, observer.ended);
}

TEST_F(CalibrationControllerTest, TestCardThatIsCancelledOrCannotBeMade) {
    Open();
    prompts.asked.clear();
    {
        SCOPED_TRACE("the choices cancelled: nothing more is asked");
        controller->MakeTestCard();
        EXPECT_EQ(prompts.asked, std::vector<std::string>{"card choices"});
    }
    {
        SCOPED_TRACE("the file cancelled: nothing written");
        prompts.cardChoices = {TestCardOptions{std::nullopt, {40.0f}, false}};
        controller->MakeTestCard();
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            EXPECT_NE(entry.path().filename(), "Test Card (Test board).png");
        EXPECT_TRUE(prompts.told.empty());
    }
    {
        SCOPED_TRACE("a size it does not fit into: told before a file is asked for");
        prompts.asked.clear();
        prompts.cardChoices = {TestCardOptions{CardSizeMm{15.0, 12.0}, {40.0f}, false}};
        controller->MakeTestCard();
        ASSERT_EQ(prompts.told.size(), 1u);
        EXPECT_EQ(prompts.told[0].text, kTextCardNotMade);
        EXPECT_NE(prompts.told[0].detail.find("15.0 x 12.0 mm"), std::string::npos)
            << prompts.told[0].detail;
        EXPECT_EQ(prompts.asked, std::vector<std::string>{"card choices"});
    }
    {
        SCOPED_TRACE("neither screen nor threshold: nothing to engrave");
        prompts.told.clear();
        session->MutableWorkingSettings().params.screenEnabled = 0;
        session->MutableWorkingSettings().params.thresholdEnabled = 0;
        prompts.cardChoices = {TestCardOptions{std::nullopt, {40.0f}, false}};
        controller->MakeTestCard();
        ASSERT_EQ(prompts.told.size(), 1u);
        EXPECT_EQ(prompts.told[0].detail, CalibrationText(texts::kCardEngravesNothing));
    }
}

TEST_F(CalibrationControllerTest, CalibratedMaterialIsSavedAndUsedWhenAsked) {
    WriteUserLibrary();
    prompts.calibrations = {Calibrated("Birch of mine")};
    prompts.useAnswers = {true};
    controller->CalibrateMaterial();
    ASSERT_TRUE(prompts.calibrationStart);
    EXPECT_EQ(prompts.calibrationStart->current.record.name, "Test board");
    EXPECT_EQ(prompts.calibrationStart->folder, settings.dataFolder);
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{"calibrate", "use(Birch of mine)"}));
    EXPECT_TRUE(prompts.told.empty());
    const std::vector<MaterialRecord> mine = UserMaterials();
    const auto saved = std::find_if(mine.begin(), mine.end(), [](const MaterialRecord& m) {
        return m.name == "Birch of mine";
    });
    ASSERT_NE(saved, mine.end()) << "the Select Material dialog lists it";
    EXPECT_EQ(saved->type, "Wood");
    EXPECT_EQ(session->WorkingSettings().material.name, "Birch of mine");
    EXPECT_EQ(session->WorkingSettings().params.markColours[0],
              (std::array<std::uint8_t, 3>{90, 60, 30}));
    EXPECT_TRUE(observer.Last().choice);
}

TEST_F(CalibrationControllerTest, ExistingMaterialsOfTheUsersOwnAndOfTheProgram) {
    WriteUserLibrary();
    prompts.calibrations = {Calibrated("Mine")};
    controller->CalibrateMaterial();  // saved; not used now
    EXPECT_EQ(session->WorkingSettings().material.name, "Test board");
    const std::size_t count = UserMaterials().size();
    {
        SCOPED_TRACE("the user's own: asked first; No keeps it");
        prompts.asked.clear();
        CalibrationResult again = Calibrated("Mine");
        again.outcome.params.markColours[0] = {1, 2, 3};
        prompts.calibrations = {again};
        prompts.replaceAnswers = {false};
        controller->CalibrateMaterial();
        EXPECT_EQ(prompts.asked, (std::vector<std::string>{"calibrate", "replace(Mine)"}));
        EXPECT_EQ(StoredParameters("Mine").markColours[0],
                  (std::array<std::uint8_t, 3>{90, 60, 30}));
        SCOPED_TRACE("Yes replaces it in its place");
        prompts.asked.clear();
        prompts.calibrations = {again};
        prompts.replaceAnswers = {true};
        controller->CalibrateMaterial();
        EXPECT_EQ(prompts.asked,
                  (std::vector<std::string>{"calibrate", "replace(Mine)", "use(Mine)"}));
        EXPECT_EQ(UserMaterials().size(), count);
        EXPECT_EQ(StoredParameters("Mine").markColours[0], (std::array<std::uint8_t, 3>{1, 2, 3}));
    }
    {
        SCOPED_TRACE("one that comes with the program: refused, the library untouched");
        prompts.told.clear();
        const std::string before = ReadText(controller->CalibrationStartNow().to.userLibrary);
        const std::string shipped =
            ListMaterials(std::string(HALVORN_STAGE_DIR) + "/HV_ENU.mtl", MaterialFilter::Defaults)
                .front()
                .name;
        prompts.calibrations = {Calibrated(shipped)};
        controller->CalibrateMaterial();
        ASSERT_EQ(prompts.told.size(), 1u);
        EXPECT_EQ(prompts.told[0].text, kTextMaterialNotSaved);
        EXPECT_EQ(prompts.told[0].detail, CalibrationText(texts::kShippedMaterialName, {shipped}));
        EXPECT_EQ(ReadText(controller->CalibrationStartNow().to.userLibrary), before);
    }
}

TEST_F(CalibrationControllerTest, ReadoutComesWithFinalProcessAndGoesWithTheImages) {
    Open("photo.png", 90, 60);
    EXPECT_FALSE(session->Readout());
    controller->FinalProcess();
    ASSERT_TRUE(session->Readout()) << "made inline, without an event loop";
    EXPECT_TRUE(observer.Last().readout && observer.Last().images) << "in the one report";
    EXPECT_EQ(session->Readout()->wedgeSteps, 16);
    EXPECT_GT(session->Readout()->tone.similarity, 0.0);

    ParameterUpdate update = UpdateFromParameters(session->WorkingSettings().params);
    update.gamma = 2.2;
    controller->ApplyParameters(update);
    EXPECT_FALSE(session->Readout()) << "it described the images before the change";
}

TEST_F(CalibrationControllerTest, ReadoutOnItsOwnThreadIsDroppedWhenTheImagesChanged) {
    PostQueue queue;
    controller->RunSideWorkWith(queue.Post());
    Open("photo.png", 90, 60);
    controller->FinalProcess();
    EXPECT_FALSE(observer.Last().readout);
    EXPECT_TRUE(controller->ReadoutPending());
    ASSERT_TRUE(queue.RunUntil([&] { return !controller->ReadoutPending(); }));
    ASSERT_TRUE(session->Readout());
    const SessionChanges arrived = observer.Last();
    EXPECT_TRUE(arrived.readout);
    EXPECT_FALSE(arrived.images);

    // A change while the next one is made: it never shows.
    controller->FinalProcess();
    ASSERT_TRUE(controller->ReadoutPending());
    ParameterUpdate update = UpdateFromParameters(session->WorkingSettings().params);
    update.gamma = 2.2;
    controller->ApplyParameters(update);
    EXPECT_FALSE(controller->ReadoutPending());
    const std::size_t reports = observer.changes.size();
    // The piece still ends; its completion finds other images.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until && queue.RunPosted() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(observer.changes.size(), reports);
    EXPECT_FALSE(session->Readout());
}

}  // namespace
}  // namespace halvorn::testing
