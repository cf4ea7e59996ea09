#include "session/core/session_controller.h"

#include <filesystem>

#include "session/core/background_removal.h"
#include "session/core/session_text.h"

namespace halvorn {

namespace {

namespace fs = std::filesystem;

/// The folder of `file` when `file` is an absolute path in a folder that exists; else empty.
std::string ExistingFolderOf(const std::string& file) {
    if (file.empty())
        return {};
    const fs::path path(file);
    std::error_code error;
    if (!path.is_absolute() || !fs::is_directory(path.parent_path(), error))
        return {};
    return path.parent_path().string();
}

}  // namespace

SessionController::SessionController(Session& session, SessionPrompts& prompts,
                                     SessionClipboard& clipboard, SessionObserver& observer,
                                     SessionWorker::Post post)
    : session_(session),
      prompts_(prompts),
      clipboard_(clipboard),
      observer_(observer),
      worker_(post ? std::make_unique<SessionWorker>(std::move(post))
                   : std::make_unique<SessionWorker>()) {
    session_.SetProgressCallback([this](int percent) { observer_.WorkProgress(percent); });
}

SessionController::~SessionController() {
    // The running work is stopped and waited for before anything it reports to goes.
    worker_.reset();
    session_.SetProgressCallback({});
}

std::string SessionController::Title() const {
    if (session_.SessionPath().empty())
        return untitledName_;
    return SessionText(texts::kSessionTitle) + fs::path(session_.SessionPath()).filename().string();
}

std::string SessionController::DocumentFolder() const {
    for (const std::string& file : {session_.SessionPath(), session_.ImagePath()}) {
        if (std::string folder = ExistingFolderOf(file); !folder.empty())
            return folder;
    }
    return session_.WorkingSettings().dataFolder;
}

void SessionController::Tell(const SessionResult& result) {
    if (!result.message.Empty())
        prompts_.Tell(result.message);
}

SessionChanges SessionController::NewImageChanges(bool fit) {
    SessionChanges changes;
    changes.newImage = changes.original = changes.histogram = changes.parameters = true;
    changes.facts = changes.state = true;
    changes.images = true;
    changes.fit = fit;
    return changes;
}

void SessionController::ReportNewImage(bool fit) {
    SessionViewState& view = session_.View();
    view.leftImage = ImageKind::Original;
    view.rightImage = ImageKind::Grayscale;
    observer_.SessionChanged(NewImageChanges(fit));
}

void SessionController::ChooseImage() {
    // The session's engraved file goes with the image it was made from (the open discards it).
    if (const std::optional<std::string> path =
            prompts_.ImageToOpen(ExistingFolderOf(session_.ImagePath())))
        OpenImage(*path);
}

void SessionController::OpenImage(const std::string& given) {
    if (given.empty())
        return;
    // Session files and the recent files keep where the photograph is, not where it was seen
    // from.
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(given), error);
    const std::string path = error ? given : absolute.lexically_normal().string();
    Queue(StepKind::Open, [this, path] { StartOpen(path); });
}

void SessionController::StartOpen(const std::string& path) {
    const OpenRequest request = session_.PrepareOpen(path, OpenMode::Fresh, {});
    Begin(WaitKind::WithProgress, false);
    Work<OpenOutcome>(
        [request](const SessionWorker::Piece& piece) {
            return OpenPhotograph(request, piece.context);
        },
        [this, request, path](OpenOutcome outcome) {
            bool regenerate = false;
            const SessionResult result =
                session_.FinishOpen(request, OpenMode::Fresh, {}, std::move(outcome), regenerate);
            const auto report = [this, path, result] {
                End();
                observer_.ImageOpened(path);
                Tell(result);
                if (result.closeSession)
                    observer_.CloseRequested();
                else
                    ReportNewImage(true);
                Finished();
            };
            if (!regenerate) {
                report();
                return;
            }
            // The photograph is shown at once; its previews follow.
            SessionViewState& view = session_.View();
            view.leftImage = ImageKind::Original;
            view.rightImage = ImageKind::Grayscale;
            observer_.PartShown(NewImageChanges(true));
            ThenPreviews([report](bool) { report(); });
        });
}

void SessionController::PasteImage() {
    HeldPixels held = clipboard_.Image();
    if (!held.view.Valid()) {
        prompts_.Tell({texts::kNoImageOnClipboard, texts::kPasteError, {}, true});
        return;
    }
    Queue(StepKind::Open, [this, held = std::move(held)] { StartPaste(held); });
}

void SessionController::StartPaste(HeldPixels held) {
    SessionResult refused = SessionResult::Success();
    std::optional<PasteRequest> request =
        session_.PreparePaste(held.view, std::move(held.owner), refused);
    if (!request) {
        Tell(refused);
        Finished();
        return;
    }
    Begin(WaitKind::WithProgress, false);
    Work<PasteOutcome>(
        [request = std::move(*request)](const SessionWorker::Piece& piece) {
            return TakePastedImage(request, piece.context);
        },
        [this](PasteOutcome outcome) {
            const SessionResult result = session_.FinishPaste(std::move(outcome));
            const auto report = [this, result] {
                End();
                Tell(result);
                if (result)
                    ReportNewImage(true);
                Finished();
            };
            if (!result) {
                report();
                return;
            }
            SessionViewState& view = session_.View();
            view.leftImage = ImageKind::Original;
            view.rightImage = ImageKind::Grayscale;
            observer_.PartShown(NewImageChanges(true));
            ThenPreviews([report](bool) { report(); });
        });
}

void SessionController::CopyImage() const {
    if (!session_.HasImage())
        return;
    const ImageKind kind = session_.View().leftImage;
    if (session_.HasImageOf(kind))
        clipboard_.PutImage(kind, session_.ImageView(kind));
}

void SessionController::ResizeImage() {
    Queue(StepKind::Resize, [this] { StartResize(); });
}

void SessionController::StartResize() {
    if (!session_.HasImage()) {
        Finished();
        return;
    }
    const AppSettings& working = session_.WorkingSettings();
    const std::optional<ResizeSizes> sizes =
        prompts_.ResizeSizesFor(static_cast<std::uint32_t>(session_.ImageWidth()),
                                static_cast<std::uint32_t>(session_.ImageHeight()),
                                working.params.imageDpiX, SizeUnitFromText(working.units));
    if (!sizes || !sizes->Changed()) {
        Finished();
        return;
    }
    SessionResult refused = SessionResult::Success();
    std::optional<ResampleRequest> request = session_.PrepareResample(
        static_cast<int>(sizes->newWidth), static_cast<int>(sizes->newHeight), refused);
    if (!request) {
        Tell(refused);
        Finished();
        return;
    }
    Begin(WaitKind::WithProgress, true);
    const double dpi = sizes->newDpiX;
    Work<ResampleOutcome>(
        [request = std::move(*request)](const SessionWorker::Piece& piece) {
            return ResampleImage(request, piece.context);
        },
        [this, dpi](ResampleOutcome outcome) {
            const bool stopped = outcome.stopped;
            const SessionResult result = session_.FinishResample(std::move(outcome), dpi);
            if (!result) {
                End();
                Tell(result);
                if (stopped)
                    observer_.Notice({texts::kWorkStopped, {}});
                Finished();
                return;
            }
            ThenPreviews([this](bool) {
                End();
                SessionChanges changes;
                changes.images = changes.original = changes.facts = changes.histogram = true;
                changes.parameters = changes.fit = true;
                observer_.SessionChanged(changes);
                Finished();
            });
        });
}

void SessionController::RemoveBackground() {
    Queue(StepKind::Background, [this] { StartRemoveBackground(); });
}

void SessionController::StartRemoveBackground() {
    if (!session_.HasImage()) {
        Finished();
        return;
    }
    const BackgroundRemovalFiles files = DefaultBackgroundRemovalFiles(session_.AppFolder());
    SessionResult refused = SessionResult::Success();
    std::optional<BackgroundRequest> request =
        session_.PrepareRemoveBackground(files.model, files.runtime, refused);
    if (!request) {
        Tell(refused);
        SessionChanges changes;
        changes.state = true;
        observer_.SessionChanged(changes);
        Finished();
        return;
    }
    Begin(WaitKind::WithProgress, true);
    Work<BackgroundOutcome>(
        [request = std::move(*request)](const SessionWorker::Piece& piece) {
            return RemoveImageBackground(request, piece.context);
        },
        [this](BackgroundOutcome outcome) {
            const bool stopped = outcome.stopped;
            bool regenerate = false;
            const SessionResult result =
                session_.FinishRemoveBackground(std::move(outcome), regenerate);
            const auto report = [this, result, stopped] {
                End();
                Tell(result);
                SessionChanges changes;
                // A failure that wrote the marker turns the command off at once.
                changes.state = true;
                changes.images = changes.original = result.ok;
                observer_.SessionChanged(changes);
                if (stopped)
                    observer_.Notice({texts::kWorkStopped, {}});
                Finished();
            };
            if (regenerate)
                ThenPreviews([report](bool) { report(); });
            else
                report();
        });
}

void SessionController::ApplyParameters(const ParameterUpdate& update) {
    session_.ApplyUpdate(update);
    DropDrafts();
    RequestRegeneration();
}

void SessionController::FinalProcess() {
    Queue(StepKind::FinalProcess, [this] { StartFinalProcess(); });
}

void SessionController::StartFinalProcess() {
    const ResolutionCheck check = session_.CheckResolution();
    if (session_.WorkingSettings().showDpiMismatch && check.mismatch) {
        const ResolutionAnswer answer =
            prompts_.ConfirmResolution(check.imageDpi, check.machineDpi);
        if (answer.doNotShowAgain) {
            session_.DisableResolutionWarning();
            observer_.ResolutionWarningTurnedOff();
        }
        if (!answer.proceed) {
            Finished();
            return;
        }
    }
    auto start = std::make_shared<FinalProcessStart>(session_.PrepareFinalProcess());
    Begin(WaitKind::WithProgress, true);
    Work<FinalOutcome>(
        [start](const SessionWorker::Piece& piece) {
            return RunFinalProcess(std::move(start->request), piece.context);
        },
        [this, start](FinalOutcome outcome) {
            const bool stopped = outcome.stopped;
            const bool ran = outcome.ran;
            // Previews of a change made while it ran come next; these are not shown.
            const SessionResult result =
                session_.FinishFinalProcess(*start, std::move(outcome), !regenerationQueued_);
            End();
            Tell(result);
            SessionChanges changes;
            changes.images = true;
            observer_.SessionChanged(changes);
            if (stopped)
                observer_.Notice({texts::kWorkStopped, {}});
            else if (result && ran)
                observer_.Notice({texts::kFinalProcessDone, {}});
            Finished();
        });
}

void SessionController::SelectMaterial(const MaterialRecord& material) {
    Queue(StepKind::Instant, [this, material] {
        Begin(WaitKind::WithProgress, false);
        session_.TakeMaterial(material);
        ThenPreviews([this](bool) {
            End();
            SessionChanges changes;
            changes.choice = changes.images = changes.original = changes.parameters = true;
            changes.histogram = true;
            observer_.SessionChanged(changes);
            Finished();
        });
    });
}

void SessionController::SelectMachine(const std::string& make, const MachineModel& model) {
    Queue(StepKind::Instant, [this, make, model] {
        session_.SelectMachine(make, model);
        SessionChanges changes;
        changes.choice = changes.images = changes.original = changes.parameters = true;
        observer_.SessionChanged(changes);
        Finished();
    });
}

void SessionController::EditComments() {
    const std::optional<std::string> comments = prompts_.EditComments(session_.Comments());
    if (!comments)
        return;
    session_.Comments() = *comments;
    SessionChanges changes;
    changes.page = true;
    observer_.SessionChanged(changes);
}

}  // namespace halvorn
