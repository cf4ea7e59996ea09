// The controller's file operations: saving images, session files, parameter files, cloning and
// the question before closing.
#include <filesystem>

#include "documents/app_folders.h"
#include "documents/localisation/text_by_number.h"
#include "session/core/session_controller.h"

namespace halvorn {

namespace {

/// The file name of `path` up to its last full stop (all of it when it has none).
std::string BaseNameOf(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

void SessionController::SaveImages() {
    Queue(StepKind::SaveImage, [this] { StartSaveImages(); });
}

void SessionController::StartSaveImages() {
    if (const SessionResult allowed = session_.CheckCanSaveImages(); !allowed) {
        Tell(allowed);
        Finished();
        return;
    }
    const AppSettings& working = session_.WorkingSettings();
    const std::optional<SaveOptionsChoice> choice =
        prompts_.SaveOptions(working.params.mirrorEnabled != 0, working.neverMirror);
    if (!choice) {
        Finished();
        return;
    }
    const std::optional<std::string> path =
        prompts_.ImageSavePath(session_.ProposeSave(choice->image));
    if (!path) {
        Finished();
        return;
    }
    Begin(WaitKind::Cursor, true);
    Work<SessionResult>(
        [request = session_.PrepareSaveImage(choice->image, *path, choice->flipHorizontal,
                                             choice->flipVertical)](
            const SessionWorker::Piece& piece) { return SaveSessionImage(request, piece.context); },
        [this, file = std::filesystem::path(*path).filename().string()](SessionResult result) {
            const bool stopped = !result && result.message.Empty();
            End();
            Tell(result);
            if (result)
                observer_.Notice({texts::kImageSaved, file});
            else if (stopped)
                observer_.Notice({texts::kWorkStopped, {}});
            Finished();
        });
}

bool SessionController::SaveSession(bool askName) {
    std::string path = session_.SessionPath();
    if (askName || path.empty()) {
        const std::string initialName =
            session_.HasImage() ? BaseNameOf(session_.ImagePath()) : Title();
        const std::optional<std::string> chosen =
            prompts_.SessionSavePath(DocumentFolder(), initialName);
        if (!chosen)
            return false;
        path = *chosen;
    }
    const SessionResult result = session_.SaveSession(path);
    if (!result) {
        Tell(result);
        return false;
    }
    SessionChanges changes;
    changes.title = true;
    observer_.SessionChanged(changes);
    return true;
}

void SessionController::OpenSession(const std::string& path) {
    Queue(StepKind::Open, [this, path] { StartLoad(path); });
}

void SessionController::StartLoad(const std::string& path) {
    const AppSettings& s = session_.WorkingSettings();
    const std::string baseName = ProcessLocalisation().BaseName(false);
    Begin(WaitKind::WithProgress, false);
    SessionResult failed = SessionResult::Success();
    const std::optional<OpenRequest> request = session_.PrepareLoad(
        path, LibraryPath(s.dataFolder, baseName, kMachineLibraryExtension),
        LibraryPath(s.dataFolder, baseName, kMaterialLibraryExtension), failed);
    const auto report = [this](const SessionResult& result) {
        End();
        Tell(result);
        if (result.closeSession) {
            observer_.CloseRequested();
            Finished();
            return;
        }
        SessionChanges changes;
        changes.layout = changes.images = changes.original = changes.histogram = true;
        changes.parameters = changes.title = changes.state = changes.fit = true;
        observer_.SessionChanged(changes);
        // What the load and the view's reload made is the state as saved, and where the
        // history starts.
        session_.RememberSavedState();
        ForgetSteps();
        Finished();
    };
    const auto finish = [this, request, report](std::optional<OpenOutcome> outcome) {
        const SessionResult result = session_.FinishLoad(request, std::move(outcome));
        // Without its photograph (none stored, or one that could not be opened) the session
        // is loaded as it is.
        if (result.closeSession || !session_.HasImage()) {
            if (!result.closeSession)
                session_.TakeLoadedLayout();
            report(result);
            return;
        }
        ThenPreviews([this, result, report](const PreviewsMade&) {
            session_.TakeLoadedLayout();
            report(result);
        });
    };
    if (!failed) {
        report(failed);
        return;
    }
    if (!request) {
        finish(std::nullopt);
        return;
    }
    Work<OpenOutcome>(
        [request = *request](const SessionWorker::Piece& piece) {
            return OpenPhotograph(request, piece.context);
        },
        [finish](OpenOutcome outcome) { finish(std::move(outcome)); });
}

void SessionController::ImportParameters() {
    const std::optional<std::string> path = prompts_.ParametersToImport(DocumentFolder());
    if (!path)
        return;
    Queue(StepKind::Instant, [this, path = *path] {
        BeginStep(step_texts::kImportParameters);
        Begin(WaitKind::WithProgress, false);
        const SessionResult result = session_.ReadParameters(path);
        if (!result) {
            End();
            Tell(result);
            Finished();
            return;
        }
        // The previews are made from the record read.
        ThenPreviews([this](const PreviewsMade& made) {
            End();
            if (made.outOfMemory)
                prompts_.Tell({texts::kOutOfMemory, texts::kError, {}, false});
            SessionChanges changes;
            changes.parameters = changes.images = changes.facts = true;
            changes.original = changes.histogram = made.baseMade;
            observer_.SessionChanged(changes);
            Finished();
        });
    });
}

void SessionController::ExportParameters() {
    if (const std::optional<std::string> path = prompts_.ParametersExportPath(DocumentFolder()))
        Tell(session_.ExportParameters(*path));
}

void SessionController::CloneFrom(const Session& source) {
    // The source as it is now (a new session is idle, and the source may close before long);
    // its previews are shared while they match, else made anew.
    session_.TakeCopyOf(source);
    SessionChanges changes;
    changes.layout = changes.images = changes.original = changes.histogram = true;
    changes.parameters = changes.state = true;
    // The copy is in place: the view may take it (and its layout) now; previews that do not
    // match yet follow.
    if (!session_.PreviewsCurrent())
        observer_.PartShown(changes);
    Queue(StepKind::Instant, [this] {
        Begin(WaitKind::WithProgress, false);
        ThenPreviews([this](const PreviewsMade&) {
            End();
            SessionChanges changes;
            changes.layout = changes.images = changes.original = changes.histogram = true;
            changes.parameters = changes.state = true;
            observer_.SessionChanged(changes);
            ForgetSteps();
            Finished();
        });
    });
}

bool SessionController::ConfirmClose() {
    if (!session_.HasUnsavedChanges())
        return true;
    switch (prompts_.SaveBeforeClosing(Title())) {
        case CloseAnswer::Save:
            return SaveSession(false);
        case CloseAnswer::Discard:
            return true;
        case CloseAnswer::Cancel:
            break;
    }
    return false;
}

}  // namespace halvorn
