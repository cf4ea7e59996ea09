// The controller's file operations: saving images, session files, parameter files, cloning and
// the question before closing.
#include <filesystem>

#include "documents/app_folders.h"
#include "documents/localisation/text_by_number.h"
#include "session/core/controller_step.h"
#include "session/core/controller_work.h"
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
    if (const SessionResult allowed = session_.CheckCanSaveImages(); !allowed) {
        Tell(allowed);
        return;
    }
    const AppSettings& working = session_.WorkingSettings();
    const std::optional<SaveOptionsChoice> choice =
        prompts_.SaveOptions(working.params.mirrorEnabled != 0, working.neverMirror);
    if (!choice)
        return;
    const std::optional<std::string> path =
        prompts_.ImageSavePath(session_.ProposeSave(choice->image));
    if (!path)
        return;
    SessionResult result = SessionResult::Success();
    {
        ControllerWork work(observer_, WaitKind::Cursor);
        result =
            session_.SaveImage(choice->image, *path, choice->flipHorizontal, choice->flipVertical);
    }
    Tell(result);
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
    const AppSettings& s = session_.WorkingSettings();
    const std::string baseName = ProcessLocalisation().BaseName(false);
    SessionResult result = SessionResult::Success();
    {
        ControllerWork work(observer_, WaitKind::WithProgress);
        result = session_.LoadSession(
            path, LibraryPath(s.dataFolder, baseName, kMachineLibraryExtension),
            LibraryPath(s.dataFolder, baseName, kMaterialLibraryExtension));
    }
    Tell(result);
    if (result.closeSession) {
        observer_.CloseRequested();
        return;
    }
    SessionChanges changes;
    changes.layout = changes.images = changes.original = changes.histogram = true;
    changes.parameters = changes.title = changes.state = changes.fit = true;
    observer_.SessionChanged(changes);
    // What the load and the view's reload made is the state as saved, and where the history
    // starts.
    session_.RememberSavedState();
    ForgetSteps();
}

void SessionController::ImportParameters() {
    const std::optional<std::string> path = prompts_.ParametersToImport(DocumentFolder());
    if (!path)
        return;
    StepScope step(*this, step_texts::kImportParameters);
    const int polarity = session_.WorkingSettings().params.polarity;
    SessionResult result = SessionResult::Success();
    {
        ControllerWork work(observer_, WaitKind::WithProgress);
        result = session_.ImportParameters(*path);
    }
    if (!result) {
        Tell(result);
        return;
    }
    // The session has regenerated its previews from the record read.
    SessionChanges changes;
    changes.parameters = changes.images = changes.facts = true;
    changes.original = changes.histogram = polarity != session_.WorkingSettings().params.polarity;
    observer_.SessionChanged(changes);
}

void SessionController::ExportParameters() {
    if (const std::optional<std::string> path = prompts_.ParametersExportPath(DocumentFolder()))
        Tell(session_.ExportParameters(*path));
}

void SessionController::CloneFrom(const Session& source) {
    {
        ControllerWork work(observer_, WaitKind::WithProgress);
        session_.CloneFrom(source);
    }
    SessionChanges changes;
    changes.layout = changes.images = changes.original = changes.histogram = true;
    changes.parameters = changes.state = true;
    observer_.SessionChanged(changes);
    ForgetSteps();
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
