// The session's history: every kind of step undone and redone through the controller, as the
// window's undo stack does it; the steps' names; the memory bound of the images kept.
#include "session/core/session_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "session/core/build_features.h"
#include "session/core/parameter_panel_logic.h"
#include "session/core/session_result.h"
#include "tests/session/controller_test_support.h"

#ifndef HALVORN_TEST_MODELS_DIR
// A build without background removal makes no test models; the walk then leaves that step out.
#define HALVORN_TEST_MODELS_DIR ""
#endif

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

/// What undo and redo must give back: the photograph's pixels and every record a step touches.
struct Seen {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> engraved;
    ParameterBytes working{};
    ParameterBytes committed{};
    std::string material;
    std::string machine;
    int machineDpi = 0;
    std::string comments;
    std::string imagePath;
    int width = 0;
    int height = 0;

    bool operator==(const Seen&) const = default;
};

Seen SeenOf(const Session& s) {
    Seen seen;
    seen.pixels = s.OriginalPixels();
    if (s.HasImageOf(ImageKind::Engraved)) {
        const PixelView v = s.ImageView(ImageKind::Engraved);
        seen.engraved.assign(v.data, v.data + v.stride * v.height);
    }
    seen.working = s.WorkingSettings().params.ToBytes();
    seen.committed = s.CommittedSettings().params.ToBytes();
    seen.material = s.WorkingSettings().material.name;
    seen.machine = s.WorkingSettings().machineName + "/" + s.WorkingSettings().model.name;
    seen.machineDpi = s.WorkingSettings().model.dpi;
    seen.comments = s.Comments();
    seen.imagePath = s.ImagePath();
    seen.width = s.ImageWidth();
    seen.height = s.ImageHeight();
    return seen;
}

class SessionHistoryTest : public SessionControllerTest {
  protected:
    void SetUp() override {
        SessionControllerTest::SetUp();
        // An application folder of its own (a failed removal writes its marker there), with
        // the shipped material pictures and noise pattern.
        const fs::path app = dir.Path() / "app";
        fs::create_directories(app);
        fs::create_directory_symlink(HALVORN_STAGE_DIR "/MATERIAL", app / "MATERIAL");
        Remake(app.string() + "/");
        controller->SetSteps(&steps);
        controller->SetBackgroundRemovalFiles(
            {HALVORN_TEST_MODELS_DIR "/left_three.onnx", HALVORN_STAGE_DIR "/libonnxruntime.so.1"});
        // The view's answer to a new record: the panel reloads and sends its values back.
        observer.onChange = [this](const SessionChanges& c) {
            if (!c.parameters)
                return;
            ParameterPanelLogic panel;
            panel.Load(session->WorkingSettings().params);
            controller->ApplyParameters(panel.Update());
        };
    }

    /// A panel gesture: the update the panel sends with `change` made to its controls.
    void Gesture(const std::function<void(ParameterPanelLogic&)>& change) {
        ParameterPanelLogic panel;
        panel.Load(session->WorkingSettings().params);
        change(panel);
        controller->ApplyParameters(panel.Update());
    }

    RecordingSteps steps;
};

TEST_F(SessionHistoryTest, EveryKindOfStepIsUndoneToTheOpenedPhotoAndRedoneToTheEnd) {
    Open("first.png", 60, 40);
    EXPECT_FALSE(session->HasUnsavedChanges());
    const Seen start = SeenOf(*session);
    ASSERT_EQ(steps.steps.size(), 1u);

    std::vector<Seen> seen = {start};
    const auto done = [&](const char* what) {
        SCOPED_TRACE(what);
        seen.push_back(SeenOf(*session));
        EXPECT_NE(seen.back(), seen[seen.size() - 2]) << "the step changed nothing";
    };
    Gesture([](ParameterPanelLogic& p) { p.SetSliderPosition(PanelSlider::Strength, 70); });
    done("a slider");
    Gesture([](ParameterPanelLogic& p) { p.SetFlag(PanelFlag::ReversePolarity, true); });
    done("a check box that remakes the original");
    controller->SelectMaterial(PlainTestMaterial("Stone", "Slate"));
    done("a material");
    MachineModel model;
    model.name = "Other";
    model.dpi = 600;
    model.power = 60;
    controller->SelectMachine("Other Make", model);
    done("a machine");
    ProcessParameters file = session->WorkingSettings().params;
    file.thresholdLevel = 90;
    file.edgeExtent = 7;
    {
        Session writer(settings, HALVORN_STAGE_DIR "/");
        writer.MutableWorkingSettings().params = file;
        ASSERT_TRUE(writer.ExportParameters(dir.File("import.hvp")).ok);
    }
    prompts.paths = {dir.File("import.hvp")};
    controller->ImportParameters();
    done("a parameter file");
    ResizeSizes half;
    half.originalWidth = 60;
    half.originalHeight = 40;
    half.originalDpiX = half.newDpiX = 300;
    half.newWidth = 30;
    half.newHeight = 20;
    prompts.sizes = {half};
    controller->ResizeImage();
    done("a resize");
    if (kBackgroundRemovalBuilt) {
        controller->RemoveBackground();
        ASSERT_TRUE(prompts.told.empty()) << prompts.told[0].text << " " << prompts.told[0].detail;
        done("a background removal");
    }
    PixelBuffer pasted;
    pasted.width = 16;
    pasted.height = 12;
    pasted.stride = 64;
    pasted.pixels.resize(64 * 12);
    for (std::size_t i = 0; i < pasted.pixels.size(); ++i)
        pasted.pixels[i] = static_cast<std::uint8_t>(i * 7);
    clipboard.held = pasted;
    controller->PasteImage();
    done("a paste");
    Open("second.png", 50, 50);
    done("another photograph");
    const std::size_t secondOpened = seen.size() - 1;
    prompts.comments = {std::string("deeper on the left")};
    controller->EditComments();
    done("the comments");
    EXPECT_TRUE(session->HasUnsavedChanges());

    using namespace step_texts;
    std::vector<int> names{kOpenImage,     41223,
                           41234,          kSelectMaterial,
                           kSelectMachine, kImportParameters,
                           kResizeImage,   kRemoveBackground,
                           kPasteImage,    kOpenImage,
                           kComments};
    if (!kBackgroundRemovalBuilt)
        std::erase(names, kRemoveBackground);
    EXPECT_EQ(steps.Names(), names);
    const Seen end = SeenOf(*session);

    // Back, one step at a time, to the opened photograph.
    for (std::size_t i = seen.size() - 1; i > 0; --i) {
        SCOPED_TRACE("undoing to state " + std::to_string(i - 1));
        ASSERT_TRUE(steps.Undo(*controller));
        EXPECT_EQ(SeenOf(*session), seen[i - 1]);
        // The photograph opened last is what there is to lose nothing of.
        EXPECT_EQ(session->HasUnsavedChanges(), i - 1 != secondOpened);
    }
    EXPECT_EQ(SeenOf(*session), start);
    // And once more: the session before the photograph.
    ASSERT_TRUE(steps.Undo(*controller));
    EXPECT_FALSE(session->HasImage());
    EXPECT_TRUE(session->ImagePath().empty());
    EXPECT_FALSE(session->HasUnsavedChanges()) << "an empty session without a file";

    // Forward again to the end.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("redoing to state " + std::to_string(i));
        ASSERT_TRUE(steps.Redo(*controller));
        EXPECT_EQ(SeenOf(*session), seen[i]);
    }
    EXPECT_EQ(SeenOf(*session), end);
    EXPECT_FALSE(steps.Redo(*controller));
    EXPECT_EQ(steps.steps.size(), 11u) << "restoring leaves no steps of its own";
    EXPECT_EQ(observer.begun, observer.ended);
}

TEST_F(SessionHistoryTest, WhatChangesNothingIsNoStepAndTheReloadBelongsToItsStep) {
    controller->ChooseImage();                       // cancelled
    controller->OpenImage(dir.File("missing.jpg"));  // nothing there
    EXPECT_TRUE(steps.steps.empty());
    Open();
    ASSERT_EQ(steps.steps.size(), 1u);
    controller->ResizeImage();             // cancelled
    controller->EditComments();            // cancelled
    Gesture([](ParameterPanelLogic&) {});  // a reset to what it was
    EXPECT_EQ(steps.steps.size(), 1u);
    // The material's step holds the panel's reload: one step, and undoing it leaves the record
    // as it was before, reload and all.
    const ParameterBytes before = session->WorkingSettings().params.ToBytes();
    controller->SelectMaterial(PlainTestMaterial("Stone", "Slate"));
    ASSERT_EQ(steps.steps.size(), 2u);
    ASSERT_TRUE(steps.Undo(*controller));
    EXPECT_EQ(session->WorkingSettings().params.ToBytes(), before);
    EXPECT_EQ(session->WorkingSettings().material.name, "Test board");
    // A new step after an undo drops the step undone.
    Gesture([](ParameterPanelLogic& p) { p.SetSliderPosition(PanelSlider::Threshold, 200); });
    EXPECT_EQ(steps.Names(), (std::vector<int>{step_texts::kOpenImage, 41227}));
    // Loading a session file starts the history over.
    ASSERT_TRUE(session->SaveSession(dir.File("s.hvs")).ok);
    controller->OpenSession(dir.File("s.hvs"));
    EXPECT_TRUE(steps.steps.empty());
    EXPECT_EQ(steps.forgotten, 1);
}

TEST_F(SessionHistoryTest, UndoingBackToTheSavedStateHasNothingUnsaved) {
    Open();
    prompts.paths = {dir.File("saved.hvs")};
    ASSERT_TRUE(controller->SaveSession(true));
    Gesture([](ParameterPanelLogic& p) { p.SetSliderPosition(PanelSlider::Extent, 9); });
    prompts.comments = {std::string("later")};
    controller->EditComments();
    EXPECT_TRUE(session->HasUnsavedChanges());
    ASSERT_TRUE(steps.Undo(*controller));
    EXPECT_TRUE(session->HasUnsavedChanges());
    ASSERT_TRUE(steps.Undo(*controller));
    EXPECT_FALSE(session->HasUnsavedChanges());
    ASSERT_TRUE(steps.Redo(*controller));
    EXPECT_TRUE(session->HasUnsavedChanges());
}

TEST_F(SessionHistoryTest, UndoingPastAFinalProcessDropsTheEngravedFileThatNoLongerFits) {
    Open();
    controller->FinalProcess();
    ASSERT_TRUE(session->CheckCanSaveImages().ok);
    Gesture([](ParameterPanelLogic& p) { p.SetSliderPosition(PanelSlider::Strength, 80); });
    controller->FinalProcess();
    ASSERT_TRUE(session->CheckCanSaveImages().ok);
    // Back to the strength before: the engraved file is of the strength undone.
    ASSERT_TRUE(steps.Undo(*controller));
    EXPECT_FALSE(fs::exists(session->TempFilePath()));
    EXPECT_FALSE(session->CheckCanSaveImages().ok);
    controller->FinalProcess();
    EXPECT_TRUE(session->CheckCanSaveImages().ok);
    // A step that leaves the committed record alone keeps the file.
    Gesture([](ParameterPanelLogic& p) { p.SetSliderPosition(PanelSlider::Speed, 10); });
    ASSERT_TRUE(steps.Undo(*controller));
    EXPECT_TRUE(session->CheckCanSaveImages().ok);
}

TEST(ParameterStepName, TheOneControlThatChanged) {
    const ProcessParameters base;
    struct Case {
        const char* name;
        void (*change)(ProcessParameters&);
        int text;
    };
    const Case cases[] = {
        {"nothing", [](ProcessParameters&) {}, step_texts::kParameters},
        {"black point", [](ProcessParameters& p) { p.black += 3; }, step_texts::kToneLevels},
        {"black and gamma: one gesture of the histogram",
         [](ProcessParameters& p) {
             p.black += 3;
             p.gamma += 0.5f;
             p.midtone += 2;
         },
         step_texts::kToneLevels},
        {"extent", [](ProcessParameters& p) { p.edgeExtent += 2; }, 41222},
        {"strength", [](ProcessParameters& p) { p.edgeStrength += 1; }, 41223},
        {"power", [](ProcessParameters& p) { p.powerPercent += 1; }, 41228},
        {"speed", [](ProcessParameters& p) { p.speedPercent += 1; }, 41229},
        {"screen on or off", [](ProcessParameters& p) { p.screenEnabled ^= 1; }, 41232},
        {"simulation", [](ProcessParameters& p) { p.simulationEnabled ^= 1; }, 41236},
        {"machine dpi", [](ProcessParameters& p) { p.machineDpi += 100; }, step_texts::kMachineDpi},
        {"two sliders (Restore)",
         [](ProcessParameters& p) {
             p.edgeExtent += 2;
             p.thresholdLevel += 1;
         },
         step_texts::kParameters},
        {"a field the panel does not show", [](ProcessParameters& p) { p.imageDpiX += 1; },
         step_texts::kParameters},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessParameters after = base;
        c.change(after);
        EXPECT_EQ(ParameterStepName(base, after), c.text);
    }
}

TEST_F(SessionControllerTest, AVersionIsKeptOnlyOnceTheSessionLeavesIt) {
    // The image a session shows costs its history nothing; the one it left is deflated, and
    // each comes back exactly.
    Open("first.png", 60, 40);
    const std::vector<std::uint8_t> first = session->OriginalPixels();
    SessionHistory history(*session);
    const SessionSnapshot opened = history.Capture(*session);
    ASSERT_TRUE(opened.image);
    EXPECT_FALSE(opened.image->Kept());
    EXPECT_TRUE(history.TakeLeftImages().empty());
    EXPECT_EQ(history.Keeper().MemoryInUse(), 0u);

    ASSERT_TRUE(session->Resample(30, 20, 150).ok);
    const std::vector<std::uint8_t> second = session->OriginalPixels();
    const SessionSnapshot resized = history.Capture(*session);
    history.KeepLeftImages();
    EXPECT_TRUE(opened.image->Kept());
    EXPECT_FALSE(resized.image->Kept());
    EXPECT_GT(history.Keeper().MemoryInUse(), 0u);

    ASSERT_TRUE(history.Restore(*session, opened));
    EXPECT_EQ(session->OriginalPixels(), first);
    // Left in its turn, the resized version is kept when the caller asks.
    EXPECT_FALSE(resized.image->Kept());
    history.KeepLeftImages();
    EXPECT_TRUE(resized.image->Kept());
    ASSERT_TRUE(history.Restore(*session, resized));
    EXPECT_EQ(session->OriginalPixels(), second);
}

/// Pixels that do not deflate: `bytes` of noise.
std::vector<std::uint8_t> Noise(std::size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> pixels(bytes);
    for (std::uint8_t& p : pixels)
        p = static_cast<std::uint8_t>(random());
    return pixels;
}

TEST(ImageKeeper, MemoryStaysWithinTheBudgetAndEveryVersionComesBackExactly) {
    TempDir dir;
    constexpr std::size_t kBudget = 3 << 20;
    ImageKeeper keeper(kBudget, dir.File("undo-"));
    std::vector<std::vector<std::uint8_t>> originals;
    std::vector<std::shared_ptr<const KeptImage>> kept;
    // Six versions of 1 MB (1.5 MB for the last, over a chunk's size) that deflate barely.
    for (unsigned i = 0; i < 6; ++i) {
        const std::size_t bytes = i == 5 ? (ImageKeeper::kChunkBytes + (1 << 20)) : (1 << 20);
        originals.push_back(Noise(bytes, i));
        kept.push_back(keeper.Keep(originals.back(), static_cast<int>(bytes / 4), 1, i + 1));
        SCOPED_TRACE(i);
        EXPECT_FALSE(kept.back()->Lost());
        EXPECT_TRUE(kept.back()->InMemory()) << "the newest stays in memory";
        EXPECT_LE(keeper.MemoryInUse(), std::max(kBudget, kept.back()->StoredBytes()));
    }
    EXPECT_FALSE(kept[0]->InMemory());
    EXPECT_GT(keeper.FileBytesInUse(), 0u);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(keeper.Unpack(*kept[i], back));
        EXPECT_EQ(back, originals[i]);
    }
    // A version no step holds any more takes its file with it.
    const std::size_t files = static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));
    kept[0].reset();
    EXPECT_EQ(static_cast<std::size_t>(
                  std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator())),
              files - 1);

    // Photographs deflate: a flat image takes a small part of its size.
    const std::vector<std::uint8_t> flat(std::size_t{8} << 20, 200);
    const auto small = keeper.Keep(flat, 1 << 20, 2, 99);
    EXPECT_LT(small->StoredBytes(), flat.size() / 50);
}

TEST(ImageKeeper, AVersionThatCannotGoToItsFileIsLost) {
    TempDir dir;
    ImageKeeper keeper(1, dir.File("no/such/folder/undo-"));
    const auto first = keeper.Keep(Noise(1000, 1), 250, 1, 1);
    const auto second = keeper.Keep(Noise(1000, 2), 250, 1, 2);
    EXPECT_TRUE(first->Lost());
    std::vector<std::uint8_t> back = {7};
    EXPECT_FALSE(keeper.Unpack(*first, back));
    EXPECT_EQ(back, std::vector<std::uint8_t>{7});
    EXPECT_TRUE(keeper.Unpack(*second, back));
}

}  // namespace
}  // namespace halvorn::testing
