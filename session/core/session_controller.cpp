#include "session/core/session_controller.h"

#include <filesystem>

#include "session/core/session_text.h"

namespace halvorn {

namespace fs = std::filesystem;

std::string SessionController::ExistingFolderOf(const std::string& file) {
    if (file.empty())
        return {};
    const fs::path path(file);
    std::error_code error;
    if (!path.is_absolute() || !fs::is_directory(path.parent_path(), error))
        return {};
    return path.parent_path().string();
}

SessionController::SessionController(Session& session, SessionPrompts& prompts,
                                     SessionClipboard& clipboard, SessionObserver& observer,
                                     SessionWorker::Post post)
    : session_(session),
      prompts_(prompts),
      clipboard_(clipboard),
      observer_(observer),
      sideWork_(std::make_unique<SideWork>()),
      worker_(post ? std::make_unique<SessionWorker>(std::move(post))
                   : std::make_unique<SessionWorker>()) {
    session_.SetProgressCallback([this](int percent) { observer_.WorkProgress(percent); });
}

SessionController::~SessionController() {
    // The running work is stopped and waited for before anything it reports to goes.
    sideWork_.reset();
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
    // A photograph just opened or pasted is nothing to lose yet, unless the session has a file
    // that holds another.
    if (session_.SessionPath().empty())
        session_.RememberSavedState();
}

void SessionController::ShowNewImage() {
    SessionViewState& view = session_.View();
    view.leftImage = ImageKind::Original;
    view.rightImage = ImageKind::Grayscale;
    observer_.PartShown(NewImageChanges(true));
}

void SessionController::ApplyParameters(const ParameterUpdate& update) {
    // The record changes at once: a gesture is one step, whatever runs (unless it is part of
    // an operation's own step, as the panel's reload is).
    const bool ownStep = steps_ && !InStep();
    SessionSnapshot before;
    if (ownStep)
        before = history_->Capture(session_);
    session_.ApplyUpdate(update);
    if (ownStep) {
        SessionSnapshot after = history_->Capture(session_);
        if (after.moment != before.moment) {
            const int name =
                ParameterStepName(before.moment.working.params, after.moment.working.params);
            steps_->StepDone({name, std::move(before), std::move(after)});
        }
    }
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
        if (answer.resize) {
            ResizeForEngraving();
            Finished();
            return;
        }
        if (!answer.proceed) {
            Finished();
            return;
        }
    }
    const std::optional<SessionMessage> gcodeWarning = TakeGcodeSettings();
    auto start = std::make_shared<FinalProcessStart>(session_.PrepareFinalProcess());
    const PreviewKey processed = session_.PreviewKeyNow();
    Begin(WaitKind::WithProgress, true);
    Work<FinalOutcome>(
        [start](const SessionWorker::Piece& piece) {
            return RunFinalProcess(std::move(start->request), piece.context);
        },
        [this, start, gcodeWarning, processed](FinalOutcome outcome) {
            const bool stopped = outcome.stopped;
            const bool ran = outcome.ran;
            // After a change made while it ran, the previews of that change come next; these
            // are not shown.
            const bool keep = session_.PreviewKeyNow() == processed;
            const SessionResult result =
                session_.FinishFinalProcess(*start, std::move(outcome), keep);
            End();
            if (gcodeWarning)
                prompts_.Tell(*gcodeWarning);
            Tell(result);
            SessionChanges changes;
            changes.images = changes.estimate = true;
            // The readout describes the images of this run, and only while they are shown.
            changes.readout = result && keep && StartReadout();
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
        BeginStep(step_texts::kSelectMaterial);
        Begin(WaitKind::WithProgress, false);
        session_.TakeMaterial(material);
        ThenPreviews([this](const PreviewsMade&) {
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
        BeginStep(step_texts::kSelectMachine);
        session_.SelectMachine(make, model);
        if (const std::optional<SessionMessage> gcodeWarning = TakeGcodeSettings())
            prompts_.Tell(*gcodeWarning);
        SessionChanges changes;
        changes.choice = changes.images = changes.original = changes.parameters = true;
        changes.estimate = true;
        observer_.SessionChanged(changes);
        Finished();
    });
}

void SessionController::EditComments() {
    const std::optional<std::string> comments = prompts_.EditComments(session_.Comments());
    if (!comments)
        return;
    Queue(StepKind::Instant, [this, comments = *comments] {
        BeginStep(step_texts::kComments);
        session_.Comments() = comments;
        SessionChanges changes;
        changes.page = true;
        observer_.SessionChanged(changes);
        Finished();
    });
}

}  // namespace halvorn
