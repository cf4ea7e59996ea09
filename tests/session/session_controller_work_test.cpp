// The controller with its work on a thread of its own: a change that supersedes a running
// regeneration, changes made while "Final Process" runs, stopping, and a session that goes
// while its work runs. The test thread is the session's thread: what the worker posts waits
// until the test runs it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/bitmap_record.h"
#include "engine/parallel.h"
#include "session/core/session_readout.h"
#include "session/core/session_text.h"
#include "tests/session/controller_test_support.h"
#include "tests/session/huge_photo.h"

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

/// The session's event queue: what the worker posts, run by the test when it asks.
class PostedCalls {
  public:
    SessionWorker::Post Post() {
        return [this](std::function<void()> call) {
            {
                const std::lock_guard lock(mutex_);
                calls_.push_back(std::move(call));
            }
            posted_.notify_all();
        };
    }
    /// Runs what is posted, waiting for more, until `done` holds; false after 60 s.
    bool RunUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            std::function<void()> call;
            {
                std::unique_lock lock(mutex_);
                if (!posted_.wait_until(lock, deadline, [this] { return !calls_.empty(); }))
                    return false;
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            call();
        }
        return true;
    }
    /// Runs what has been posted so far (and what that posts), without waiting.
    void RunPending() {
        for (;;) {
            std::function<void()> call;
            {
                const std::lock_guard lock(mutex_);
                if (calls_.empty())
                    return;
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            call();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> calls_;
};

class ThreadedControllerTest : public SessionControllerTest {
  protected:
    static void SetUpTestSuite() {
        // HALVORN_TEST_ENGINE_THREADS=1 keeps the engine's stages on the worker itself, for a
        // ThreadSanitizer run (the stages' own thread pool is not instrumented).
        if (const char* threads = std::getenv("HALVORN_TEST_ENGINE_THREADS"))
            SetEngineThreads(std::atoi(threads));
    }
    void SetUp() override {
        SessionControllerTest::SetUp();
        controller.reset();
        session = std::make_unique<Session>(settings, HALVORN_STAGE_DIR "/");
        session->SetSurfaceSeed(1);
        PreviewDemand demand;
        demand.displayForms = true;
        session->SetPreviewDemand(demand);
        controller = std::make_unique<SessionController>(*session, prompts, clipboard, observer,
                                                         calls.Post());
    }
    void TearDown() override {
        // The worker ends before the calls it posts to.
        controller.reset();
    }

    bool Settle() {
        return calls.RunUntil([this] { return controller->Idle(); });
    }

    /// A photo large enough that its previews take a while, opened and settled.
    void OpenLarge() {
        photo = Photo("large.png", 1600, 1000);
        controller->OpenImage(photo);
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(session->HasImageOf(ImageKind::Simulated));
        observer.changes.clear();
        observer.parts.clear();
    }

    ParameterUpdate Update() const {
        return UpdateFromParameters(session->WorkingSettings().params);
    }

    /// The bytes of `kind` a session makes from scratch for `params`: the photo opened anew in
    /// a session of its own, the record set, the previews made in one call.
    std::vector<std::uint8_t> Fresh(ImageKind kind, const ProcessParameters& params) {
        Session fresh(settings, HALVORN_STAGE_DIR "/");
        fresh.SetSurfaceSeed(1);
        EXPECT_TRUE(fresh.OpenImage(photo, OpenMode::Fresh).ok);
        fresh.MutableWorkingSettings().params = params;
        fresh.RebuildBaseGray(params.polarity);
        fresh.RegeneratePreviews();
        return Bytes(fresh.ImageView(kind));
    }

    static std::vector<std::uint8_t> Bytes(const PixelView& view) {
        if (!view.Valid())
            return {};
        return BufferClipboard::CopyPixels(view).pixels;
    }
    std::vector<std::uint8_t> Shown(ImageKind kind) const {
        return Bytes(session->ImageView(kind));
    }

    PostedCalls calls;
    std::string photo;
};

TEST_F(ThreadedControllerTest, ASupersededRegenerationNeverShowsItsResult) {
    OpenLarge();
    // Every report of images shows the previews of the change made last before it: the grey
    // as soon as it is shown, all of them when the regeneration reports its end.
    ProcessParameters last = session->WorkingSettings().params;
    int stale = 0;
    observer.onPart = [&](const SessionChanges& c) {
        if (c.images && session->GrayPixels() != Fresh(ImageKind::Grayscale, last))
            ++stale;
    };
    observer.onChange = [&](const SessionChanges& c) {
        observer.onPart(c);
        const std::optional<PreviewKey>& made = session->PreviewsMadeFrom();
        if (c.images && (!made || made->params != last.ToBytes()))
            ++stale;
    };
    ParameterUpdate update = Update();
    for (const auto& [threshold, gamma] : {std::pair{60, 1.0}, {140, 1.7}, {90, 0.8}}) {
        update.threshold = threshold;
        update.gamma = gamma;
        controller->ApplyParameters(update);
        last = session->WorkingSettings().params;
        // The change reaches a regeneration that is under way: its progress has been seen.
        const int seen = observer.progressReports;
        ASSERT_TRUE(calls.RunUntil([&] { return observer.progressReports > seen; }));
    }
    ASSERT_TRUE(Settle());
    EXPECT_EQ(stale, 0);
    // The last change's previews only, reported once.
    ASSERT_EQ(observer.changes.size(), 1u);
    EXPECT_TRUE(observer.Last().images);
    for (ImageKind kind : {ImageKind::Grayscale, ImageKind::Engraved, ImageKind::Simulated}) {
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_EQ(Shown(kind), Fresh(kind, last));
    }
    EXPECT_EQ(observer.begun, observer.ended);
}

TEST_F(ThreadedControllerTest, ChangesMadeBeforeARegenerationRunsMakeOnePreview) {
    OpenLarge();
    const int work = observer.begun;
    ParameterUpdate update = Update();
    for (int threshold : {70, 80, 90, 100}) {
        update.threshold = threshold;
        controller->ApplyParameters(update);
    }
    ASSERT_TRUE(Settle());
    // The first was superseded before it could end, the others merged into one regeneration.
    EXPECT_EQ(observer.begun, work + 2);
    EXPECT_EQ(observer.changes.size(), 1u);
    EXPECT_EQ(Shown(ImageKind::Engraved),
              Fresh(ImageKind::Engraved, session->WorkingSettings().params));
}

TEST_F(ThreadedControllerTest, DraftsFollowADragAndTheExactPreviewsEndIt) {
    OpenLarge();
    const ProcessParameters before = session->WorkingSettings().params;
    const DraftArea area = DraftAreaFor({{-10, -10, 1610, 1010, 0.25}}, 1600, 1000);
    ASSERT_EQ(area, (DraftArea{0, 0, 1600, 1000, 800, 500}));
    ParameterUpdate update = Update();
    for (int threshold = 60; threshold <= 200; threshold += 35) {
        update.threshold = threshold;
        controller->PreviewDraft(update, area);
        const std::size_t shown = observer.drafts.size();
        ASSERT_TRUE(calls.RunUntil([&] { return observer.drafts.size() > shown; }));
    }
    // The drag changed no record and reported no change.
    EXPECT_EQ(session->WorkingSettings().params.ToBytes(), before.ToBytes());
    EXPECT_TRUE(observer.changes.empty());
    EXPECT_EQ(observer.begun, 1);  // the open's work only: drafts show no progress
    // The draft shown last is that of the last value.
    DraftRequest request;
    request.base = session->Base();
    request.area = area;
    request.settings = session->ProcessingSettings();
    ApplyParameterUpdate(update, request.settings.params);
    const DraftOutcome expected = MakeDraft(request, {});
    ASSERT_TRUE(observer.drafts.back().engraved && expected.images.engraved);
    EXPECT_EQ(*observer.drafts.back().engraved->full.bytes, *expected.images.engraved->full.bytes);

    // The release: a draft still wanted then is never shown, the exact previews end the drag.
    update.threshold = 210;
    controller->PreviewDraft(update, area);
    update.threshold = 220;
    controller->ApplyParameters(update);
    const std::size_t drafts = observer.drafts.size();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(observer.drafts.size(), drafts);
    ASSERT_EQ(observer.changes.size(), 1u);
    EXPECT_EQ(Shown(ImageKind::Engraved),
              Fresh(ImageKind::Engraved, session->WorkingSettings().params));
}

TEST_F(ThreadedControllerTest, AnOpenMakesItsPreviewsOnceThroughThePanelsReload) {
    // The view reloads its panel from the new record when the photograph is shown, which sends
    // one update back; the previews are made once, for the record as reloaded.
    observer.onPart = [this](const SessionChanges& c) {
        if (c.parameters)
            controller->ApplyParameters(Update());
    };
    observer.onChange = observer.onPart;
    controller->OpenImage(Photo("once.png", 400, 300));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(observer.begun, 1);
    // The photograph is shown first, then its adjusted grey, then everything.
    ASSERT_EQ(observer.parts.size(), 2u);
    EXPECT_TRUE(observer.parts[0].newImage && observer.parts[0].fit);
    EXPECT_TRUE(observer.parts[1].images && !observer.parts[1].newImage);
    EXPECT_TRUE(session->HasImageOf(ImageKind::Simulated));
    EXPECT_TRUE(session->PreviewsCurrent());
}

TEST_F(ThreadedControllerTest, AChangeDuringFinalProcessIsTakenAndTheRunCommitsWhatItProcessed) {
    OpenLarge();
    const ProcessParameters processed = session->WorkingSettings().params;
    controller->FinalProcess();
    ParameterUpdate update = Update();
    update.threshold = 40;
    controller->ApplyParameters(update);
    const ProcessParameters changed = session->WorkingSettings().params;
    ASSERT_TRUE(Settle());

    EXPECT_EQ(session->CommittedSettings().params.ToBytes(), processed.ToBytes());
    EXPECT_EQ(session->WorkingSettings().params.ToBytes(), changed.ToBytes());
    EXPECT_TRUE(session->Modified());
    EXPECT_FALSE(session->CheckCanSaveImages().ok);
    // The previews are those of the change, made after the run.
    for (ImageKind kind : {ImageKind::Grayscale, ImageKind::Engraved, ImageKind::Simulated}) {
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_EQ(Shown(kind), Fresh(kind, changed));
    }
    // The engraved file is that of the record processed.
    BitmapRecord file;
    file.path = session->TempFilePath();
    ASSERT_TRUE(file.LoadFile());
    Session reference(settings, HALVORN_STAGE_DIR "/");
    reference.SetSurfaceSeed(1);
    ASSERT_TRUE(reference.OpenImage(photo, OpenMode::Fresh).ok);
    reference.MutableWorkingSettings().params = processed;
    reference.RegeneratePreviews();
    ASSERT_TRUE(reference.FinalProcess().ok);
    BitmapRecord expected;
    expected.path = reference.TempFilePath();
    ASSERT_TRUE(expected.LoadFile());
    EXPECT_EQ(file.pixels, expected.pixels);
    EXPECT_EQ(observer.notices, (std::vector<SessionNotice>{{texts::kFinalProcessDone, {}}}));
}

TEST_F(ThreadedControllerTest, StoppedWorkChangesNothing) {
    OpenLarge();
    const std::vector<std::uint8_t> engraved = Shown(ImageKind::Engraved);
    const ParameterUpdate opened = Update();
    {
        SCOPED_TRACE("Final Process: nothing committed, no engraved file");
        ParameterUpdate update = Update();
        update.threshold = 33;
        controller->ApplyParameters(update);
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(session->Modified());
        controller->FinalProcess();
        EXPECT_TRUE(controller->CanStop());
        EXPECT_TRUE(controller->Stop());
        EXPECT_FALSE(controller->CanStop());
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(session->Modified());
        EXPECT_FALSE(fs::exists(session->TempFilePath()));
        EXPECT_EQ(observer.notices.back().text, texts::kWorkStopped);
    }
    {
        SCOPED_TRACE("resize: the image keeps its size");
        prompts.sizes = {ResizeSizes{1600, 1000, 300, 300, 800, 500, 150, 150}};
        controller->ResizeImage();
        EXPECT_TRUE(controller->Stop());
        ASSERT_TRUE(Settle());
        EXPECT_EQ(session->ImageWidth(), 1600);
        EXPECT_EQ(session->WorkingSettings().params.imageDpiX, 300.0f);
        EXPECT_EQ(observer.notices.back().text, texts::kWorkStopped);
    }
    {
        SCOPED_TRACE("Save Images: the file stays as it was");
        controller->FinalProcess();
        ASSERT_TRUE(Settle());
        const std::string kept = dir.File("kept.png");
        std::ofstream(kept) << "old";
        prompts.saveOptions = {SaveOptionsChoice{ImageKind::Simulated, false, false}};
        prompts.paths = {kept};
        controller->SaveImages();
        EXPECT_TRUE(controller->Stop());
        ASSERT_TRUE(Settle());
        std::ifstream in(kept);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
        EXPECT_TRUE(prompts.told.empty());
        EXPECT_EQ(observer.notices.back().text, texts::kWorkStopped);
    }
    // Previews are never stopped: they always end as those of the working record.
    controller->ApplyParameters(opened);
    EXPECT_FALSE(controller->Stop());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shown(ImageKind::Engraved), engraved);
}

TEST_F(ThreadedControllerTest, AnUndoWhileARegenerationRunsSupersedesIt) {
    RecordingSteps steps;
    controller->SetSteps(&steps);
    OpenLarge();
    ParameterUpdate update = Update();
    update.threshold = 60;
    controller->ApplyParameters(update);
    ASSERT_TRUE(Settle());
    const ProcessParameters first = session->WorkingSettings().params;
    // Every report of images after the undo shows the previews of the record it restored.
    std::optional<ProcessParameters> expected;
    int stale = 0;
    observer.onChange = [&](const SessionChanges& c) {
        const std::optional<PreviewKey>& made = session->PreviewsMadeFrom();
        if (expected && c.images && made && made->params != expected->ToBytes())
            ++stale;
    };
    // The step is taken while the regeneration of the change before it is under way: first
    // an undo over a gesture's, then a redo over an undo's.
    const auto whileRegenerating = [&](const std::function<void()>& change,
                                       const std::function<bool()>& step) {
        change();
        const int seen = observer.progressReports;
        ASSERT_TRUE(calls.RunUntil([&] { return observer.progressReports > seen; }));
        ASSERT_FALSE(controller->Idle());
        ASSERT_TRUE(controller->CanRestoreNow());
        ASSERT_TRUE(step());
        const ProcessParameters now = session->WorkingSettings().params;
        EXPECT_EQ(now.thresholdLevel, first.thresholdLevel);
        expected = now;
        ASSERT_TRUE(Settle());
        EXPECT_EQ(stale, 0);
        for (ImageKind kind : {ImageKind::Grayscale, ImageKind::Engraved, ImageKind::Simulated})
            EXPECT_EQ(Shown(kind), Fresh(kind, now)) << static_cast<int>(kind);
        expected.reset();
    };
    update.threshold = 140;
    whileRegenerating([&] { controller->ApplyParameters(update); },
                      [&] { return steps.Undo(*controller); });
    EXPECT_EQ(steps.steps.size(), 3u);  // the open, 60 and 140
    whileRegenerating([&] { ASSERT_TRUE(steps.Undo(*controller)); },
                      [&] { return steps.Redo(*controller); });
    EXPECT_EQ(steps.index, 2u);
    EXPECT_EQ(observer.begun, observer.ended);
}

TEST_F(ThreadedControllerTest, TheReadoutIsOfTheFinalImagesAndOnlyWhileTheyAreShown) {
    controller->RunSideWorkWith(calls.Post());
    OpenLarge();
    controller->FinalProcess();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(controller->ReadoutPending());
    // What the readout has to say of the images shown now, Final Process's.
    const std::optional<QualityReadout> expected = SessionReadout(*session);
    ASSERT_TRUE(expected);
    ASSERT_TRUE(calls.RunUntil([&] { return !controller->ReadoutPending(); }));
    const std::optional<QualityReadout> made = session->Readout();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->tone.meanDeltaL, expected->tone.meanDeltaL);
    EXPECT_EQ(made->tone.similarity, expected->tone.similarity);
    EXPECT_EQ(made->distinguishableTones, expected->distinguishableTones);
    EXPECT_TRUE(observer.Last().readout);

    // A change while the next run goes: its images are not the ones shown, so no readout is
    // made of them, and none of the images that follow.
    controller->FinalProcess();
    ParameterUpdate update = Update();
    update.gamma = 2.2;
    controller->ApplyParameters(update);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(controller->ReadoutPending());
    EXPECT_FALSE(session->Readout());
    EXPECT_FALSE(observer.Last().readout);
    EXPECT_EQ(Shown(ImageKind::Simulated),
              Fresh(ImageKind::Simulated, session->WorkingSettings().params));
}

TEST_F(ThreadedControllerTest, MemoryThatRunsOutInTheNewPhotosPreviewsPutsTheSessionBack) {
    // A 20000 x 20000 photo fits the size rule and, with 3.5 GiB more address space than in
    // use, its pixels and base grey too; its previews do not. The new photo has been shown by
    // then, and the session goes back to the one it had, engraved file and all.
    if (!kAddressSpaceLimitsWork)
        GTEST_SKIP() << "no address-space limit under the address sanitizer";
    const std::string huge = dir.File("huge.png");
    ASSERT_TRUE(WriteHugePhoto(huge));
    OpenLarge();
    controller->FinalProcess();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(session->CheckCanSaveImages().ok);
    const std::vector<std::uint8_t> engraved = Shown(ImageKind::Engraved);
    const ProcessParameters params = session->WorkingSettings().params;
    observer.opened.clear();
    {
        const AddressSpaceLimit limit(std::uint64_t{7} << 29);
        ASSERT_TRUE(limit.Active());
        controller->OpenImage(huge);
        ASSERT_TRUE(Settle());
    }
    ASSERT_FALSE(observer.parts.empty());
    EXPECT_TRUE(observer.parts.front().newImage) << "the photo was shown before its previews";
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].text, texts::kOutOfMemory);
    EXPECT_EQ(observer.closeRequests, 0);
    EXPECT_TRUE(observer.opened.empty()) << "no recent file";
    EXPECT_EQ(session->ImagePath(), photo);
    EXPECT_EQ(session->ImageWidth(), 1600);
    EXPECT_EQ(session->WorkingSettings().params.ToBytes(), params.ToBytes());
    EXPECT_EQ(Shown(ImageKind::Engraved), engraved);
    EXPECT_TRUE(session->CheckCanSaveImages().ok) << "the engraved file came back with it";
    EXPECT_EQ(observer.begun, observer.ended);
}

TEST_F(ThreadedControllerTest, ASessionThatGoesWhileItsWorkRunsLeavesNothingBehind) {
    OpenLarge();
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const std::string temp = session->TempFilePath();
        if (step == 0) {
            ParameterUpdate update = Update();
            update.threshold = 20;
            controller->ApplyParameters(update);
        } else if (step == 1) {
            controller->FinalProcess();
        } else {
            controller->OpenImage(photo);
        }
        // Some of the work has been seen, some is on its way.
        const int seen = observer.progressReports;
        ASSERT_TRUE(calls.RunUntil([&] { return observer.progressReports > seen; }));
        controller.reset();
        session.reset();
        // What the worker posted before it ended reaches nothing (the work that began is not
        // told to end either: its view is going too).
        observer = RecordingObserver();
        calls.RunPending();
        EXPECT_EQ(observer.progressReports + observer.ended, 0);
        EXPECT_FALSE(fs::exists(temp));
        session = std::make_unique<Session>(settings, HALVORN_STAGE_DIR "/");
        controller = std::make_unique<SessionController>(*session, prompts, clipboard, observer,
                                                         calls.Post());
        controller->OpenImage(photo);
        ASSERT_TRUE(Settle());
    }
}

}  // namespace
}  // namespace halvorn::testing
