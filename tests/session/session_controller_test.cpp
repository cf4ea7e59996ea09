// The controller's image and processing operations: open, paste, copy, resize, background
// removal, parameters, Final Process, choices and comments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "session/core/session_text.h"
#include "tests/session/controller_test_support.h"

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(SessionControllerTest, OpeningTakesTheWholePathAndStartsTheViewsOver) {
    Photo("relative.png");
    session->View().leftImage = ImageKind::Simulated;
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    controller->OpenImage("./relative.png");
    fs::current_path(before);

    const std::string whole = dir.File("relative.png");
    EXPECT_EQ(session->ImagePath(), whole);
    EXPECT_EQ(observer.opened, std::vector<std::string>{whole});
    EXPECT_EQ(session->View().leftImage, ImageKind::Original);
    EXPECT_EQ(session->View().rightImage, ImageKind::Grayscale);
    ASSERT_EQ(observer.changes.size(), 1u);
    const SessionChanges c = observer.Last();
    EXPECT_TRUE(c.newImage && c.images && c.original && c.histogram && c.parameters);
    EXPECT_TRUE(c.facts && c.state && c.fit);
    EXPECT_EQ(observer.begun, 1);
    EXPECT_EQ(observer.ended, 1);
    EXPECT_EQ(observer.kinds, std::vector<WaitKind>{WaitKind::WithProgress});
    EXPECT_TRUE(prompts.told.empty());
}

TEST_F(SessionControllerTest, ChoosingAnImageStartsInThePhotographsFolder) {
    controller->ChooseImage();  // no photograph yet: the dialog chooses; cancelled
    EXPECT_TRUE(observer.opened.empty());
    EXPECT_TRUE(observer.changes.empty());
    EXPECT_EQ(observer.begun, 0);

    const std::string photo = Photo("chosen.png");
    prompts.paths = {photo};
    controller->ChooseImage();
    EXPECT_EQ(session->ImagePath(), photo);
    controller->ChooseImage();  // cancelled again: the photograph stays
    EXPECT_EQ(session->ImagePath(), photo);
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{"image()", "image()",
                                                       "image(" + dir.Path().string() + ")"}));
}

TEST_F(SessionControllerTest, PhotographsThatCannotBeOpened) {
    Open("kept.png");
    const std::vector<std::uint8_t> kept = session->OriginalPixels();
    observer.changes.clear();
    observer.opened.clear();
    std::ofstream(dir.File("notes.jpg")) << "not an image";
    {
        SCOPED_TRACE("not an image: told, the session keeps its photograph, not a recent file");
        controller->OpenImage(dir.File("notes.jpg"));
        ASSERT_EQ(prompts.told.size(), 1u);
        EXPECT_EQ(prompts.told[0].text, texts::kCannotReadImage);
        EXPECT_EQ(prompts.told[0].detail, dir.File("notes.jpg"));
        EXPECT_FALSE(prompts.told[0].warning);
        EXPECT_EQ(session->OriginalPixels(), kept);
        EXPECT_EQ(session->ImagePath(), dir.File("kept.png"));
        EXPECT_TRUE(observer.opened.empty());
        EXPECT_TRUE(observer.gone.empty());
        EXPECT_TRUE(observer.changes.empty());
        EXPECT_EQ(observer.closeRequests, 0);
    }
    {
        SCOPED_TRACE("nothing there: told, then reported gone for the recent files");
        controller->OpenImage(dir.File("gone.jpg"));
        ASSERT_EQ(prompts.told.size(), 2u);
        EXPECT_EQ(prompts.told[1].text, texts::kNoSuchFile);
        EXPECT_EQ(prompts.told[1].detail, dir.File("gone.jpg"));
        EXPECT_EQ(observer.gone, std::vector<std::string>{dir.File("gone.jpg")});
        EXPECT_EQ(session->OriginalPixels(), kept);
        EXPECT_TRUE(observer.opened.empty());
        EXPECT_TRUE(observer.changes.empty());
    }
    {
        SCOPED_TRACE("too large to hold: the message, then the session closes");
        session->SetResampleSize(23171, 23171);
        controller->OpenImage(Photo("huge.png", 10, 10));
        ASSERT_EQ(prompts.told.size(), 3u);
        EXPECT_EQ(prompts.told[2].text, texts::kOutOfMemory);
        EXPECT_EQ(observer.closeRequests, 1);
        EXPECT_TRUE(observer.changes.empty());
        EXPECT_EQ(observer.begun, observer.ended);
    }
}

TEST_F(SessionControllerTest, PasteTakesTheClipboardsImageOrWarns) {
    controller->PasteImage();
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].text, texts::kNoImageOnClipboard);
    EXPECT_EQ(prompts.told[0].caption, texts::kPasteError);
    EXPECT_TRUE(prompts.told[0].warning);
    EXPECT_TRUE(observer.changes.empty());
    EXPECT_EQ(observer.begun, 0);

    PixelBuffer pasted;
    pasted.width = 3;
    pasted.height = 2;
    pasted.layout = PixelLayout::Bgra32;
    pasted.stride = 12;
    pasted.pixels = {10, 20, 30, 0,   40, 50, 60, 255, 70, 80, 90, 128,
                     1,  2,  3,  255, 4,  5,  6,  0,   7,  8,  9,  255};
    clipboard.held = pasted;
    controller->PasteImage();
    EXPECT_EQ(session->ImagePath(), PastedImageName());
    ASSERT_EQ(session->ImageWidth(), 3);
    const std::vector<std::uint8_t>& px = session->OriginalPixels();
    EXPECT_EQ(px[0], 10);  // the colours kept, every alpha opaque
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(px[19], 255);
    EXPECT_TRUE(observer.Last().newImage);
    EXPECT_EQ(session->View().leftImage, ImageKind::Original);

    // An image too large to hold: the out-of-memory message, the session as it was.
    const std::vector<std::uint8_t> before = session->OriginalPixels();
    observer.changes.clear();
    clipboard.tooLarge = true;
    controller->PasteImage();
    ASSERT_EQ(prompts.told.size(), 2u);
    EXPECT_EQ(prompts.told[1].text, texts::kOutOfMemory);
    EXPECT_EQ(prompts.told[1].caption, texts::kError);
    EXPECT_FALSE(prompts.told[1].warning);
    EXPECT_EQ(session->OriginalPixels(), before);
    EXPECT_TRUE(observer.changes.empty());
}

TEST_F(SessionControllerTest, CopyPutsTheLeftViewsImageWhenItExists) {
    controller->CopyImage();
    EXPECT_FALSE(clipboard.putKind.has_value());
    Open();
    controller->CopyImage();
    ASSERT_EQ(clipboard.putKind, ImageKind::Original);
    EXPECT_EQ(clipboard.put.width, 60);
    EXPECT_EQ(clipboard.put.pixels,
              BufferClipboard::CopyPixels(session->ImageView(ImageKind::Original)).pixels);
    // An image the session has not made is not copied.
    clipboard.putKind.reset();
    ParameterUpdate update = UpdateFromParameters(session->WorkingSettings().params);
    update.simulationEnabled = false;
    controller->ApplyParameters(update);
    session->View().leftImage = ImageKind::Simulated;
    controller->CopyImage();
    EXPECT_FALSE(clipboard.putKind.has_value());
}

TEST_F(SessionControllerTest, ResizeResamplesOnlyWhenTheSizesChanged) {
    controller->ResizeImage();  // no image: no question
    EXPECT_TRUE(prompts.asked.empty());
    Open("big.png", 300, 200);
    ResizeSizes same;
    same.originalWidth = same.newWidth = 300;
    same.originalHeight = same.newHeight = 200;
    same.originalDpiX = same.newDpiX = 300;
    ResizeSizes half = same;
    half.newWidth = 150;
    half.newHeight = 100;
    prompts.sizes = {same, half};
    observer.changes.clear();
    controller->ResizeImage();
    EXPECT_EQ(prompts.asked, std::vector<std::string>{"resize(300x200@300,2)"});  // millimetres
    EXPECT_EQ(session->ImageWidth(), 300);
    EXPECT_TRUE(observer.changes.empty());
    controller->ResizeImage();
    EXPECT_EQ(session->ImageWidth(), 150);
    EXPECT_EQ(session->ImageHeight(), 100);
    EXPECT_TRUE(observer.Last().images && observer.Last().facts && observer.Last().fit);
    controller->ResizeImage();  // cancelled
    EXPECT_EQ(session->ImageWidth(), 150);
}

TEST_F(SessionControllerTest, FinalProcessWarnsWhenTheResolutionsDoNotGoTogether) {
    struct Case {
        const char* name;
        bool warningOn;
        float imageDpi;
        int machineDpi;
        ResolutionAnswer answer;
        bool asked, ran;
    };
    const Case cases[] = {
        {"a multiple", true, 300, 600, {}, false, true},
        {"no machine resolution", true, 250, 0, {}, false, true},
        {"warning off", false, 250, 600, {}, false, true},
        {"yes", true, 250, 600, {true, false}, true, true},
        {"no", true, 250, 600, {false, false}, true, false},
        {"no, and never again", true, 250, 600, {false, true}, true, false},
        {"yes, and never again", true, 250, 600, {true, true}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts = ScriptedPrompts();
        observer = RecordingObserver();
        Remake(HALVORN_STAGE_DIR "/");
        Open();
        AppSettings& s = session->MutableWorkingSettings();
        s.showDpiMismatch = c.warningOn;
        s.params.imageDpiX = c.imageDpi;
        s.params.machineDpi = c.machineDpi;
        prompts.resolutions = {c.answer};
        controller->FinalProcess();
        EXPECT_EQ(prompts.asked.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(fs::exists(session->TempFilePath()), c.ran);
        EXPECT_EQ(observer.warningsOff, c.answer.doNotShowAgain ? 1 : 0);
        EXPECT_EQ(session->CommittedSettings().showDpiMismatch,
                  c.warningOn && !c.answer.doNotShowAgain);
        if (c.ran) {
            EXPECT_TRUE(observer.Last().images);
            EXPECT_FALSE(observer.Last().original);
            EXPECT_GT(observer.progressReports, 0);
        }
    }
    EXPECT_EQ(prompts.asked, std::vector<std::string>{"resolution(250,600)"});
}

TEST_F(SessionControllerTest, OnlyAPolarityChangeRemakesTheOriginal) {
    Open();
    ParameterUpdate update = UpdateFromParameters(session->WorkingSettings().params);
    update.gamma = 2.0;
    controller->ApplyParameters(update);
    EXPECT_TRUE(observer.Last().images);
    EXPECT_FALSE(observer.Last().original || observer.Last().histogram);
    update.reversePolarity = !update.reversePolarity;
    controller->ApplyParameters(update);
    EXPECT_TRUE(observer.Last().original && observer.Last().histogram);
}

TEST_F(SessionControllerTest, ChoicesAndComments) {
    Open();
    const int work = observer.begun;
    MaterialRecord material = PlainTestMaterial("Stone", "Slate");
    controller->SelectMaterial(material);
    EXPECT_EQ(session->WorkingSettings().material.name, "Slate");
    EXPECT_EQ(observer.begun, work + 1);
    EXPECT_TRUE(observer.Last().choice && observer.Last().parameters && observer.Last().histogram);

    MachineModel model;
    model.name = "Other";
    model.dpi = 500;
    controller->SelectMachine("Other Make", model);
    EXPECT_EQ(session->CommittedSettings().params.machineDpi, 500);
    EXPECT_EQ(observer.begun, work + 1);  // no long work
    EXPECT_TRUE(observer.Last().choice && observer.Last().parameters);

    session->Comments() = "first";
    observer.changes.clear();
    controller->EditComments();  // cancelled
    EXPECT_EQ(session->Comments(), "first");
    EXPECT_TRUE(observer.changes.empty());
    prompts.comments = {std::string("first\nsecond")};
    controller->EditComments();
    EXPECT_EQ(session->Comments(), "first\nsecond");
    SessionChanges page;
    page.page = true;
    EXPECT_EQ(observer.Last(), page);
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{"comments(first)", "comments(first)"}));
}

TEST_F(SessionControllerTest, BackgroundRemovalNamesAMissingModel) {
    controller->RemoveBackground();  // no image: nothing
    EXPECT_TRUE(observer.changes.empty());
    const fs::path app = dir.Path() / "no-model";
    fs::create_directories(app);
    Remake(app.string() + "/");
    Open();
    observer.changes.clear();
    controller->RemoveBackground();
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].text, 40830);
    EXPECT_EQ(prompts.told[0].detail, app.string() + "/u2net.onnx");
    EXPECT_FALSE(prompts.told[0].warning);
    SessionChanges state;
    state.state = true;
    EXPECT_EQ(observer.Last(), state);  // the command's state, no images
    EXPECT_EQ(observer.begun, observer.ended);
}

}  // namespace
}  // namespace halvorn::testing
