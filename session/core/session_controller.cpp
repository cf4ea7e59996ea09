#include "session/core/session_controller.h"

#include <filesystem>

#include "session/core/controller_step.h"
#include "session/core/controller_work.h"
#include "session/core/session_advice.h"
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
                                     SessionClipboard& clipboard, SessionObserver& observer)
    : session_(session),
      prompts_(prompts),
      clipboard_(clipboard),
      observer_(observer),
      sideWork_(std::make_unique<SideWork>()) {
    session_.SetProgressCallback([this](int percent) { observer_.WorkProgress(percent); });
}

SessionController::~SessionController() {
    sideWork_.reset();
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

void SessionController::ForgetSteps() {
    if (!steps_)
        return;
    history_ = std::make_unique<SessionHistory>(session_);
    steps_->StepsForgotten();
}

void SessionController::Tell(const SessionResult& result) {
    if (!result.message.Empty())
        prompts_.Tell(result.message);
}

void SessionController::ReportNewImage(bool fit) {
    SessionViewState& view = session_.View();
    view.leftImage = ImageKind::Original;
    view.rightImage = ImageKind::Grayscale;
    SessionChanges changes;
    changes.newImage = changes.original = changes.histogram = changes.parameters = true;
    changes.facts = changes.state = true;
    changes.images = true;
    changes.fit = fit;
    observer_.SessionChanged(changes);
    // A photograph just opened or pasted is nothing to lose yet, unless the session has a file
    // that holds another.
    if (session_.SessionPath().empty())
        session_.RememberSavedState();
}

void SessionController::SetSteps(SessionSteps* steps) {
    steps_ = steps;
    history_ = steps ? std::make_unique<SessionHistory>(session_) : nullptr;
}

bool SessionController::Restore(const SessionSnapshot& snapshot) {
    if (!history_)
        return false;
    // The view's answers to the report (the panel's reload) belong to the restore.
    ++depth_;
    const bool otherImage = snapshot.moment.imageVersion != session_.ImageVersion();
    const bool otherPolarity =
        snapshot.moment.working.params.polarity != session_.WorkingSettings().params.polarity;
    bool restored = false;
    {
        ControllerWork work(observer_, WaitKind::WithProgress);
        restored = history_->Restore(session_, snapshot);
        if (restored)
            session_.RegeneratePreviews();
    }
    if (!restored) {
        --depth_;
        prompts_.Tell({step_texts::kImageLost, texts::kError, {}, false});
        return false;
    }
    SessionChanges changes;
    changes.images = changes.parameters = changes.facts = changes.choice = changes.page = true;
    changes.original = changes.histogram = otherImage || otherPolarity;
    changes.newImage = changes.state = changes.fit = otherImage;
    observer_.SessionChanged(changes);
    --depth_;
    return true;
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
    StepScope step(*this, step_texts::kOpenImage);
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(given), error);
    const std::string path = error ? given : absolute.lexically_normal().string();
    SessionResult result = SessionResult::Success();
    {
        ControllerWork work(observer_, WaitKind::WithProgress);
        result = session_.OpenImage(path, OpenMode::Fresh);
    }
    if (result)
        observer_.ImageOpened(path);
    Tell(result);
    if (result.closeSession) {
        observer_.CloseRequested();
        return;
    }
    if (!result) {
        if (result.message.text == texts::kNoSuchFile)
            observer_.PhotographGone(path);
        return;
    }
    ReportNewImage(true);
}

void SessionController::PasteImage() {
    StepScope step(*this, step_texts::kPasteImage);
    const HeldPixels held = clipboard_.Image();
    if (held.tooLarge) {
        prompts_.Tell({texts::kOutOfMemory, texts::kError, {}, false});
        return;
    }
    if (!held.view.Valid()) {
        prompts_.Tell({texts::kNoImageOnClipboard, texts::kPasteError, {}, true});
        return;
    }
    SessionResult result = SessionResult::Success();
    {
        ControllerWork work(observer_, WaitKind::WithProgress);
        result = session_.PasteImage(held.view);
    }
    Tell(result);
    if (result)
        ReportNewImage(true);
}

void SessionController::CopyImage() const {
    if (!session_.HasImage())
        return;
    const ImageKind kind = session_.View().leftImage;
    if (session_.HasImageOf(kind))
        clipboard_.PutImage(kind, session_.ImageView(kind));
}

void SessionController::ResizeImage() {
    if (!session_.HasImage())
        return;
    const AppSettings& working = session_.WorkingSettings();
    ResampleTo(prompts_.ResizeSizesFor(static_cast<std::uint32_t>(session_.ImageWidth()),
                                       static_cast<std::uint32_t>(session_.ImageHeight()),
                                       working.params.imageDpiX, SizeUnitFromText(working.units)));
}

void SessionController::ResizeForEngraving() {
    if (!session_.HasImage())
        return;
    const std::optional<ResizeSizes> start = EngravingResizeStart(session_, Advice());
    if (!start)
        return;
    ResampleTo(prompts_.EngravingSizesFor(*start, EngravingUnit(session_.WorkingSettings().units)));
}

EngravingAdvice SessionController::Advice() const {
    return SessionAdvice(session_);
}

void SessionController::ResampleTo(const std::optional<ResizeSizes>& sizes) {
    if (!sizes || !sizes->Changed())
        return;
    StepScope step(*this, step_texts::kResizeImage);
    SessionResult result = SessionResult::Success();
    {
        ControllerWork work(observer_, WaitKind::WithProgress);
        result = session_.Resample(static_cast<int>(sizes->newWidth),
                                   static_cast<int>(sizes->newHeight), sizes->newDpiX);
    }
    Tell(result);
    if (!result)
        return;
    SessionChanges changes;
    changes.images = changes.original = changes.facts = changes.histogram = true;
    changes.parameters = changes.fit = true;
    observer_.SessionChanged(changes);
}

void SessionController::RemoveBackground() {
    if (!session_.HasImage())
        return;
    StepScope step(*this, step_texts::kRemoveBackground);
    const BackgroundRemovalFiles files =
        removalFiles_ ? *removalFiles_ : DefaultBackgroundRemovalFiles(session_.AppFolder());
    SessionResult result = SessionResult::Success();
    {
        ControllerWork work(observer_, WaitKind::WithProgress);
        result = session_.RemoveBackground(files.model, files.runtime);
    }
    Tell(result);
    SessionChanges changes;
    // A failure that wrote the marker turns the command off at once.
    changes.state = true;
    changes.images = changes.original = result.ok;
    observer_.SessionChanged(changes);
}

void SessionController::ApplyParameters(const ParameterUpdate& update) {
    StepScope step(*this, 0);
    const int polarity = session_.WorkingSettings().params.polarity;
    {
        ControllerWork work(observer_, WaitKind::WithProgress);
        session_.RegeneratePreviews(&update);
    }
    SessionChanges changes;
    changes.images = true;
    changes.original = changes.histogram = polarity != session_.WorkingSettings().params.polarity;
    observer_.SessionChanged(changes);
}

void SessionController::FinalProcess() {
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
            return;
        }
        if (!answer.proceed)
            return;
    }
    const std::optional<SessionMessage> gcodeWarning = TakeGcodeSettings();
    SessionResult result = SessionResult::Success();
    {
        ControllerWork work(observer_, WaitKind::WithProgress);
        result = session_.FinalProcess();
    }
    if (gcodeWarning)
        prompts_.Tell(*gcodeWarning);
    Tell(result);
    SessionChanges changes;
    changes.images = changes.estimate = true;
    changes.readout = result && StartReadout();
    observer_.SessionChanged(changes);
}

void SessionController::SelectMaterial(const MaterialRecord& material) {
    StepScope step(*this, step_texts::kSelectMaterial);
    {
        ControllerWork work(observer_, WaitKind::WithProgress);
        session_.SelectMaterial(material);
    }
    SessionChanges changes;
    changes.choice = changes.images = changes.original = changes.parameters = true;
    changes.histogram = true;
    observer_.SessionChanged(changes);
}

void SessionController::SelectMachine(const std::string& make, const MachineModel& model) {
    StepScope step(*this, step_texts::kSelectMachine);
    session_.SelectMachine(make, model);
    if (const std::optional<SessionMessage> gcodeWarning = TakeGcodeSettings())
        prompts_.Tell(*gcodeWarning);
    SessionChanges changes;
    changes.choice = changes.images = changes.original = changes.parameters = true;
    changes.estimate = true;
    observer_.SessionChanged(changes);
}

void SessionController::EditComments() {
    const std::optional<std::string> comments = prompts_.EditComments(session_.Comments());
    if (!comments)
        return;
    StepScope step(*this, step_texts::kComments);
    session_.Comments() = *comments;
    SessionChanges changes;
    changes.page = true;
    observer_.SessionChanged(changes);
}

}  // namespace halvorn
