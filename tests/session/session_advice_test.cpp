// The engraving advice on a session and "Resize for Engraving...": where the resize dialog
// starts, the resample it leads to, the resolution warning's "Resize..." and the photo's own
// pixels that an enlargement is measured against.
#include <gtest/gtest.h>

#include <filesystem>

#include "session/core/session_advice.h"
#include "tests/session/controller_test_support.h"

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

/// The sizes the resize dialog gives when the user types `millimetres` into its width edit
/// after it opened at `start`.
ResizeSizes TypedWidth(const ResizeSizes& start, const char* millimetres) {
    ResizeCalculator calc(start.originalWidth, start.originalHeight, start.originalDpiX,
                          SizeUnit::Millimetres);
    calc.StartAt(start.newWidth, start.newHeight, start.newDpiX);
    calc.Edit(ResizeCalculator::Field::Width, millimetres);
    return calc.Sizes();
}

class SessionAdviceTest : public SessionControllerTest {
  protected:
    /// A machine of `dpi` with the default engraver's spot.
    void Machine(int dpi) {
        settings.model.dpi = dpi;
        settings.model.spotSize = 0.004f;
        settings.params.machineDpi = static_cast<float>(dpi);
        Remake(HALVORN_STAGE_DIR "/");
    }
};

TEST_F(SessionAdviceTest, TheResizeStartsAtTheAdvicesResample) {
    struct Case {
        const char* name;
        int width, height;
        double imageDpi;
        int machineDpi;
        std::string asked;  ///< empty: no question
    };
    const Case cases[] = {
        // 5.2 lines per pixel: the photo's pixels at the engraver's resolution.
        {"too many lines", 480, 240, 96, 500, "engraving(480x240@96 -> 480x240@500,2)"},
        // 0.25 lines per pixel: the same physical size with the engraver's lines.
        {"too few lines", 1200, 600, 1200, 300, "engraving(1200x600@1200 -> 300x150@300,2)"},
        // Nothing recommended: the physical size kept at the engraver's resolution.
        {"close enough", 100, 50, 250, 300, "engraving(100x50@250 -> 120x60@300,2)"},
        {"no machine resolution", 100, 50, 96, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts = ScriptedPrompts();
        Machine(c.machineDpi);
        controller->ResizeForEngraving();  // no image: no question
        EXPECT_TRUE(prompts.asked.empty());
        Open("photo.png", c.width, c.height, c.imageDpi);
        observer.changes.clear();
        controller->ResizeForEngraving();  // cancelled
        EXPECT_EQ(prompts.asked,
                  c.asked.empty() ? std::vector<std::string>{} : std::vector{c.asked});
        EXPECT_EQ(session->ImageWidth(), c.width);
        EXPECT_TRUE(observer.changes.empty());
    }
}

TEST_F(SessionAdviceTest, A96DpiPhotoTypedTo50MillimetresIsResampledForTheEngraver) {
    Machine(500);
    Open("photo.png", 480, 240, 96);
    const EngravingAdvice before = controller->Advice();
    ASSERT_NE(before.Find(AdviceKind::LinesPerPixel), nullptr);
    EXPECT_EQ(before.Find(AdviceKind::LinesPerPixel)->severity, AdviceSeverity::Warning);

    prompts.sizes = {TypedWidth(ResizeSizes{480, 240, 96, 96, 480, 240, 500, 500}, "50")};
    controller->ResizeForEngraving();
    ASSERT_TRUE(prompts.engravingStart.has_value());
    // 50 mm at 500 dpi is 984.25 lines.
    EXPECT_EQ(session->ImageWidth(), 984);
    EXPECT_EQ(session->ImageHeight(), 492);
    EXPECT_EQ(session->WorkingSettings().params.imageDpiX, 500.0f);
    EXPECT_EQ(session->CommittedSettings().params.imageDpiX, 96.0f);  // Final Process is due
    const SessionChanges c = observer.Last();
    EXPECT_TRUE(c.images && c.facts && c.histogram && c.parameters && c.fit);

    // One line per pixel now, but the photo had only 480 pixels: enlarged 2.05 times.
    const EngravingAdvice after = controller->Advice();
    EXPECT_EQ(after.Find(AdviceKind::LinesPerPixel)->severity, AdviceSeverity::Info);
    ASSERT_NE(after.Find(AdviceKind::Upsampling), nullptr);
    EXPECT_EQ(after.Find(AdviceKind::Upsampling)->severity, AdviceSeverity::Warning);
    EXPECT_NEAR(after.Figures().enlargement, 984.0 / 480.0, 1e-9);
}

TEST_F(SessionAdviceTest, TheResolutionWarningsResizeLeadsToTheSamePlace) {
    Machine(600);
    Open("photo.png", 250, 125, 250);
    struct Case {
        const char* name;
        ResolutionAnswer answer;
    };
    for (const Case& c : {Case{"resize", {false, false, true}},
                          Case{"resize, and never again", {false, true, true}}}) {
        SCOPED_TRACE(c.name);
        prompts.asked.clear();
        prompts.resolutions = {c.answer};
        controller->FinalProcess();  // the resize dialog cancelled
        EXPECT_EQ(prompts.asked,
                  (std::vector<std::string>{"resolution(250,600)",
                                            "engraving(250x125@250 -> 250x125@600,2)"}));
        EXPECT_FALSE(fs::exists(session->TempFilePath()));
        EXPECT_EQ(session->ImageWidth(), 250);
    }
    EXPECT_FALSE(session->WorkingSettings().showDpiMismatch);
    EXPECT_EQ(observer.warningsOff, 1);

    // With the warning back on, the resize answered: resampled, and still not processed.
    session->MutableWorkingSettings().showDpiMismatch = true;
    prompts.resolutions = {{false, false, true}};
    prompts.sizes = {TypedWidth(*prompts.engravingStart, "20")};
    controller->FinalProcess();
    EXPECT_EQ(session->ImageWidth(), 472);  // 20 mm at 600 dpi: 472.4 lines
    EXPECT_EQ(session->WorkingSettings().params.imageDpiX, 600.0f);
    EXPECT_FALSE(fs::exists(session->TempFilePath()));
}

TEST_F(SessionAdviceTest, TheAdviceFollowsTheMachineAndKeepsThePhotosPixels) {
    Machine(500);
    Open("small.png", 100, 50, 100);
    EXPECT_NEAR(controller->Advice().Figures().linesPerPixel, 5.0, 1e-9);
    MachineModel slow;
    slow.name = "Slow";
    slow.dpi = 100;
    controller->SelectMachine("Other", slow);
    EXPECT_NEAR(controller->Advice().Figures().linesPerPixel, 1.0, 1e-9);

    // Enlarged four times by a resize: a clone and a loaded session file still know it.
    prompts.sizes = {ResizeSizes{100, 50, 100, 100, 400, 200, 400, 400}};
    controller->ResizeImage();
    ASSERT_EQ(session->ImageWidth(), 400);
    EXPECT_EQ(session->PhotoWidth(), 100);
    EXPECT_NEAR(controller->Advice().Figures().enlargement, 4.0, 1e-9);

    Session clone(settings, HALVORN_STAGE_DIR "/");
    clone.CloneFrom(*session);
    EXPECT_EQ(clone.PhotoWidth(), 100);
    EXPECT_NEAR(SessionAdvice(clone).Figures().enlargement, 4.0, 1e-9);

    const std::string file = dir.File("enlarged.hvs");
    ASSERT_TRUE(session->SaveSession(file).ok);
    Open("other.png", 300, 150, 100);
    controller->OpenSession(file);
    EXPECT_EQ(session->ImageWidth(), 400);
    EXPECT_EQ(session->PhotoWidth(), 100);
    EXPECT_NEAR(controller->Advice().Figures().enlargement, 4.0, 1e-9);

    // A new photo is its own measure again.
    Open("other.png", 300, 150, 100);
    EXPECT_EQ(session->PhotoWidth(), 300);
    EXPECT_EQ(controller->Advice().Find(AdviceKind::Upsampling), nullptr);
}

}  // namespace
}  // namespace halvorn::testing
