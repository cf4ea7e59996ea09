// The controller's file operations: saving images, session files, parameter files, cloning
// and the question before closing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>

#include "session/core/session_text.h"
#include "tests/session/controller_test_support.h"

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(SessionControllerTest, SaveImagesAsksForTheImageThenTheFile) {
    Open("dog.png");
    controller->SaveImages();  // no Final Process yet
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].text, texts::kSaveRefused);
    EXPECT_TRUE(prompts.asked.empty());

    session->MutableWorkingSettings().params.mirrorEnabled = 1;
    controller->FinalProcess();
    prompts.told.clear();
    controller->SaveImages();  // the options cancelled: no file question
    EXPECT_EQ(prompts.asked, std::vector<std::string>{"options(mirror)"});

    prompts.asked.clear();
    prompts.saveOptions = {SaveOptionsChoice{ImageKind::Grayscale, true, false},
                           SaveOptionsChoice{ImageKind::Engraved, false, false},
                           SaveOptionsChoice{ImageKind::Engraved, false, false}};
    const std::string out = dir.File("dog gray.png");
    const std::string nowhere = dir.File("no/such/folder/x.png");
    prompts.paths = {out, std::nullopt, nowhere};
    controller->SaveImages();
    EXPECT_EQ(prompts.proposal.fileName, "dog (GRAY)");
    EXPECT_EQ(prompts.proposal.folder, dir.Path().string() + "/");
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(observer.kinds.back(), WaitKind::Cursor);
    const int written = observer.begun;
    controller->SaveImages();  // the file question cancelled: nothing written
    EXPECT_EQ(prompts.proposal.fileName, "dog (ENGR)");
    EXPECT_EQ(observer.begun, written);
    EXPECT_TRUE(prompts.told.empty());
    controller->SaveImages();  // a file that cannot be written
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].text, texts::kSaveImageFailed);
    EXPECT_EQ(prompts.told[0].caption, 0);
    // The path, then the system's reason.
    EXPECT_EQ(prompts.told[0].detail, nowhere + "\n\nReason: " + std::strerror(ENOENT));
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_EQ(observer.begun, observer.ended);
    EXPECT_EQ(prompts.unexpected, 1);  // the cancelled options question at first
}

TEST_F(SessionControllerTest, SaveSessionAsksOnlyWithoutAFileOrForSaveAs) {
    // Without an image the initial name is the title; cancelled: nothing saved.
    EXPECT_FALSE(controller->SaveSession(false));
    EXPECT_EQ(prompts.initialName, "HV Session 1");
    EXPECT_EQ(prompts.asked.back(), "session(" + settings.dataFolder + ")");
    EXPECT_TRUE(observer.changes.empty());
    EXPECT_EQ(controller->Title(), "HV Session 1");

    Open("dog.v2.png");
    const fs::path folder = dir.Path() / "sessions";
    fs::create_directories(folder);
    const std::string file = (folder / "first.hvs").string();
    prompts.paths = {file};
    EXPECT_TRUE(controller->SaveSession(false));
    EXPECT_EQ(prompts.initialName, "dog.v2");
    EXPECT_EQ(prompts.asked.back(), "session(" + dir.Path().string() + ")");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(observer.Last().title);
    EXPECT_EQ(controller->Title(), SessionText(texts::kSessionTitle) + "first.hvs");
    EXPECT_EQ(controller->DocumentFolder(), folder.string());

    const std::size_t questions = prompts.asked.size();
    EXPECT_TRUE(controller->SaveSession(false));  // it has a file now: no question
    EXPECT_EQ(prompts.asked.size(), questions);
    EXPECT_FALSE(controller->SaveSession(true));  // Save As asks; cancelled
    EXPECT_EQ(prompts.asked.size(), questions + 1);

    fs::remove_all(folder);
    observer.changes.clear();
    EXPECT_FALSE(controller->SaveSession(false));
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].text, texts::kSessionWriteFailed);
    EXPECT_TRUE(observer.changes.empty());
}

TEST_F(SessionControllerTest, ALoadedSessionCountsWhatTheViewReloadedAsSaved) {
    Open();
    const std::string file = dir.File("saved.hvs");
    ASSERT_TRUE(session->SaveSession(file).ok);

    Remake(HALVORN_STAGE_DIR "/");
    observer.changes.clear();
    // The view's reload writes its values into the working record, as the panel does.
    observer.onChange = [this](const SessionChanges& c) {
        if (c.parameters)
            session->MutableWorkingSettings().params.gamma += 0.25f;
    };
    controller->OpenSession(file);
    ASSERT_TRUE(session->HasImage());
    const SessionChanges c = observer.Last();
    EXPECT_TRUE(c.layout && c.images && c.parameters && c.title && c.state && c.fit);
    EXPECT_EQ(controller->Title(), SessionText(texts::kSessionTitle) + "saved.hvs");
    EXPECT_FALSE(session->HasUnsavedChanges());

    std::ofstream(dir.File("broken.hvs")) << "not a session";
    observer.changes.clear();
    controller->OpenSession(dir.File("broken.hvs"));
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].text, texts::kSessionReadFailed);
    EXPECT_EQ(observer.closeRequests, 1);
    EXPECT_TRUE(observer.changes.empty());
}

TEST_F(SessionControllerTest, ParameterFilesAreWrittenAndReadBack) {
    Open();
    controller->ExportParameters();  // cancelled
    const std::string file = dir.File("tone.hvp");
    prompts.paths = {file};
    controller->ExportParameters();
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(prompts.asked.back(), "export(" + dir.Path().string() + ")");

    const float gamma = session->WorkingSettings().params.gamma;
    session->MutableWorkingSettings().params.gamma = gamma + 0.7f;
    observer.changes.clear();
    prompts.paths = {file};
    controller->ImportParameters();
    EXPECT_EQ(session->WorkingSettings().params.gamma, gamma);
    ASSERT_EQ(observer.changes.size(), 1u);
    EXPECT_TRUE(observer.Last().parameters && observer.Last().images);
    EXPECT_FALSE(observer.Last().histogram);  // the polarity stayed

    // A file of the other polarity remakes the original and its histogram.
    ProcessParameters negative = session->WorkingSettings().params;
    negative.polarity = negative.polarity ? 0 : 1;
    session->MutableWorkingSettings().params = negative;
    prompts.paths = {dir.File("negative.hvp")};
    controller->ExportParameters();
    session->MutableWorkingSettings().params.polarity = negative.polarity ? 0 : 1;
    prompts.paths = {dir.File("negative.hvp")};
    controller->ImportParameters();
    EXPECT_TRUE(observer.Last().original && observer.Last().histogram);

    std::ofstream(dir.File("bad.hvp")) << "not a parameter file";
    observer.changes.clear();
    prompts.paths = {dir.File("bad.hvp"), dir.File("no/such/folder/x.hvp")};
    controller->ImportParameters();
    controller->ExportParameters();
    ASSERT_EQ(prompts.told.size(), 2u);
    EXPECT_EQ(prompts.told[0].text, texts::kParameterReadFailed);
    EXPECT_EQ(prompts.told[1].text, texts::kParameterWriteFailed);
    EXPECT_TRUE(observer.changes.empty());
}

TEST_F(SessionControllerTest, APhotographJustOpenedIsNothingToLose) {
    // The view's reload after the open sends the panel's values back, as the panel does.
    observer.onChange = [this](const SessionChanges& c) {
        if (c.parameters)
            controller->ApplyParameters(UpdateFromParameters(session->WorkingSettings().params));
    };
    Open();
    EXPECT_FALSE(session->HasUnsavedChanges());
    EXPECT_TRUE(controller->ConfirmClose());
    PixelBuffer pasted;
    pasted.width = pasted.height = 2;
    pasted.stride = 8;
    pasted.pixels.assign(16, 200);
    clipboard.held = pasted;
    controller->PasteImage();
    EXPECT_FALSE(session->HasUnsavedChanges());

    // A change and its way back.
    const ParameterUpdate opened = UpdateFromParameters(session->WorkingSettings().params);
    ParameterUpdate stronger = opened;
    stronger.edgeStrength += 10;
    controller->ApplyParameters(stronger);
    EXPECT_TRUE(session->HasUnsavedChanges());
    controller->ApplyParameters(opened);
    EXPECT_FALSE(session->HasUnsavedChanges());
    EXPECT_TRUE(prompts.asked.empty());

    // A session with a file of its own: another photograph is a change to its file.
    ASSERT_TRUE(session->SaveSession(dir.File("own.hvs")).ok);
    Open("other.png");
    EXPECT_TRUE(session->HasUnsavedChanges());
}

TEST_F(SessionControllerTest, OnlyUnsavedWorkAsksBeforeClosing) {
    EXPECT_TRUE(controller->ConfirmClose());  // nothing to lose
    EXPECT_TRUE(prompts.asked.empty());
    Open();
    session->Comments() = "to keep";
    struct Case {
        const char* name;
        CloseAnswer answer;
        std::optional<std::string> file;
        bool closes;
    };
    const Case cases[] = {
        {"cancel", CloseAnswer::Cancel, std::nullopt, false},
        {"discard", CloseAnswer::Discard, std::nullopt, true},
        {"save, its file question cancelled", CloseAnswer::Save, std::nullopt, false},
        {"save", CloseAnswer::Save, dir.File("closing.hvs"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.asked.clear();
        prompts.closing = {c.answer};
        prompts.paths = {c.file};
        EXPECT_EQ(controller->ConfirmClose(), c.closes);
        EXPECT_EQ(prompts.asked.front(), "close(HV Session 1)");
    }
    EXPECT_TRUE(fs::exists(dir.File("closing.hvs")));
    EXPECT_TRUE(controller->ConfirmClose());  // saved: nothing to ask
}

TEST_F(SessionControllerTest, ACloneTakesTheSourcesSessionAndItsLayout) {
    Open();
    Session source(settings, HALVORN_STAGE_DIR "/");
    ASSERT_TRUE(source.OpenImage(Photo("source.png", 80, 50), OpenMode::Fresh).ok);
    source.Comments() = "cloned words";
    source.View().splitWindow = !session->View().splitWindow;
    observer.changes.clear();
    controller->CloneFrom(source);
    EXPECT_EQ(session->ImageWidth(), 80);
    EXPECT_EQ(session->Comments(), "cloned words");
    EXPECT_TRUE(session->View() == source.View());
    ASSERT_EQ(observer.changes.size(), 1u);
    EXPECT_TRUE(observer.Last().layout && observer.Last().parameters && observer.Last().state);
}

}  // namespace
}  // namespace halvorn::testing
