// The controller's operations on the working image: opening, pasting, copying, resizing and
// background removal.
#include <filesystem>

#include "session/core/background_removal.h"
#include "session/core/session_advice.h"
#include "session/core/session_controller.h"
#include "session/core/session_text.h"

namespace halvorn {

namespace fs = std::filesystem;

bool SessionController::EndReplacement(const PreviewsMade& made) {
    session_.EndReplacement(!made.outOfMemory);
    if (!made.outOfMemory)
        return true;
    prompts_.Tell({texts::kOutOfMemory, texts::kError, {}, false});
    return false;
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
    BeginStep(step_texts::kOpenImage);
    const OpenRequest request = session_.PrepareOpen(path, OpenMode::Fresh, {});
    Begin(WaitKind::WithProgress, false);
    Work<OpenOutcome>(
        [request](const SessionWorker::Piece& piece) {
            return OpenPhotograph(request, piece.context);
        },
        [this, request, path](OpenOutcome outcome) {
            if (!outcome.result) {
                // Nothing of the session changed.
                End();
                Tell(outcome.result);
                if (outcome.result.closeSession)
                    observer_.CloseRequested();
                else if (outcome.result.message.text == texts::kNoSuchFile)
                    observer_.PhotographGone(path);
                Finished();
                return;
            }
            session_.BeginReplacement();
            bool regenerate = false;
            (void)session_.FinishOpen(request, OpenMode::Fresh, {}, std::move(outcome), regenerate);
            // The photograph is shown at once; its previews follow.
            ShowNewImage();
            ThenPreviews([this, path](const PreviewsMade& made) {
                End();
                if (EndReplacement(made)) {
                    observer_.ImageOpened(path);
                    ReportNewImage(true);
                } else {
                    observer_.SessionChanged(NewImageChanges(true));
                }
                Finished();
            });
        });
}

void SessionController::PasteImage() {
    HeldPixels held = clipboard_.Image();
    if (held.tooLarge) {
        prompts_.Tell({texts::kOutOfMemory, texts::kError, {}, false});
        return;
    }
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
    BeginStep(step_texts::kPasteImage);
    Begin(WaitKind::WithProgress, false);
    Work<PasteOutcome>(
        [request = std::move(*request)](const SessionWorker::Piece& piece) {
            return TakePastedImage(request, piece.context);
        },
        [this](PasteOutcome outcome) {
            if (!outcome.result) {
                End();
                Tell(outcome.result);
                Finished();
                return;
            }
            session_.BeginReplacement();
            (void)session_.FinishPaste(std::move(outcome));
            ShowNewImage();
            ThenPreviews([this](const PreviewsMade& made) {
                End();
                if (EndReplacement(made))
                    ReportNewImage(true);
                else
                    observer_.SessionChanged(NewImageChanges(true));
                Finished();
            });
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
    // The dialog opens when the operations before are over, for the image as they leave it.
    Queue(StepKind::Resize, [this] {
        if (!session_.HasImage()) {
            Finished();
            return;
        }
        const AppSettings& working = session_.WorkingSettings();
        ResampleTo(prompts_.ResizeSizesFor(static_cast<std::uint32_t>(session_.ImageWidth()),
                                           static_cast<std::uint32_t>(session_.ImageHeight()),
                                           working.params.imageDpiX,
                                           SizeUnitFromText(working.units)));
    });
}

void SessionController::ResizeForEngraving() {
    Queue(StepKind::Resize, [this] {
        const std::optional<ResizeSizes> start =
            session_.HasImage() ? EngravingResizeStart(session_, Advice()) : std::nullopt;
        if (!start) {
            Finished();
            return;
        }
        ResampleTo(
            prompts_.EngravingSizesFor(*start, EngravingUnit(session_.WorkingSettings().units)));
    });
}

EngravingAdvice SessionController::Advice() const {
    return SessionAdvice(session_);
}

void SessionController::ResampleTo(const std::optional<ResizeSizes>& sizes) {
    if (!sizes || !sizes->Changed()) {
        Finished();
        return;
    }
    StartResize(static_cast<int>(sizes->newWidth), static_cast<int>(sizes->newHeight),
                sizes->newDpiX);
}

void SessionController::StartResize(int width, int height, double dpi) {
    SessionResult refused = SessionResult::Success();
    std::optional<ResampleRequest> request = session_.PrepareResample(width, height, refused);
    if (!request) {
        Tell(refused);
        Finished();
        return;
    }
    BeginStep(step_texts::kResizeImage);
    Begin(WaitKind::WithProgress, true);
    Work<ResampleOutcome>(
        [request = std::move(*request)](const SessionWorker::Piece& piece) {
            return ResampleImage(request, piece.context);
        },
        [this, dpi](ResampleOutcome outcome) {
            const bool stopped = outcome.stopped;
            if (stopped || !outcome.result) {
                End();
                Tell(outcome.result);
                if (stopped)
                    observer_.Notice({texts::kWorkStopped, {}});
                Finished();
                return;
            }
            session_.BeginReplacement();
            (void)session_.FinishResample(std::move(outcome), dpi);
            ThenPreviews([this](const PreviewsMade& made) {
                End();
                EndReplacement(made);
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
    const BackgroundRemovalFiles files =
        removalFiles_ ? *removalFiles_ : DefaultBackgroundRemovalFiles(session_.AppFolder());
    BeginStep(step_texts::kRemoveBackground);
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
            const auto report = [this, result, stopped](const PreviewsMade& made) {
                End();
                Tell(result);
                if (made.outOfMemory)
                    prompts_.Tell({texts::kOutOfMemory, texts::kError, {}, false});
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
                ThenPreviews(report);
            else
                report({});
        });
}

}  // namespace halvorn
