// How the controller runs its operations: one step after another, their heavy work on the
// worker, the previews of the latest change always made last.
#include "engine/memory_reuse.h"
#include "session/core/session_controller.h"

namespace halvorn {

SessionController::Running::Running() = default;

void SessionController::Queue(StepKind kind, std::function<void()> start) {
    queue_.emplace_back(kind, std::move(start));
    Pump();
}

void SessionController::Pump() {
    // A step that completes at once (inline work, nothing to do) ends inside start(); the
    // loop, not the nested call, then starts the next one.
    if (pumping_)
        return;
    pumping_ = true;
    while (!running_) {
        if (!queue_.empty()) {
            auto [kind, start] = std::move(queue_.front());
            queue_.pop_front();
            running_.emplace();
            running_->kind = kind;
            start();
        } else if (draftWanted_) {
            // Drafts only when nothing else waits: they are the least of the session's work.
            running_.emplace();
            running_->kind = StepKind::Draft;
            StartDraft();
        } else {
            break;
        }
    }
    pumping_ = false;
}

void SessionController::Finished() {
    if (running_ && running_->wait)
        End();
    // The step is left once the operation is over: the history's commands can take it then.
    std::optional<OpenStep> step;
    if (running_)
        step = std::move(running_->step);
    running_.reset();
    EndStep(std::move(step));
    KeepLeftImages();
    Pump();
}

void SessionController::Begin(WaitKind kind, bool stoppable) {
    running_->wait = kind;
    running_->stoppable = stoppable;
    progress_ = 0;
    observer_.WorkBegins(kind);
    if (stoppable)
        observer_.WorkStoppable(true);
}

void SessionController::End() {
    if (!running_ || !running_->wait)
        return;
    const WaitKind kind = *running_->wait;
    running_->wait.reset();
    SetStoppable(false);
    observer_.WorkEnds(kind);
}

void SessionController::SetStoppable(bool stoppable) {
    if (!running_ || running_->stoppable == stoppable)
        return;
    running_->stoppable = stoppable;
    observer_.WorkStoppable(stoppable);
}

std::function<void(int)> SessionController::ProgressSink() {
    return [this](int percent) {
        // One piece may end where the next begins lower; what is shown only rises.
        if (running_ && running_->wait && percent > progress_) {
            progress_ = percent;
            observer_.WorkProgress(percent);
        }
    };
}

bool SessionController::Stop() {
    if (!CanStop())
        return false;
    running_->stop.request_stop();
    SetStoppable(false);
    return true;
}

void SessionController::ReleaseSpareMemory() {
    if (!Idle())
        return;
    session_.ReleaseSpareBuffers();
    draftBase_ = DraftBase{};
    // Handing the pages back walks the whole heap: on the worker, not the interface thread.
    Queue(StepKind::Instant, [this] {
        Work<int>(
            [](const SessionWorker::Piece&) {
                ReturnFreedBuffers();
                return 0;
            },
            [this](int) { Finished(); });
    });
}

bool SessionController::GrayOnView() const {
    const SessionViewState& view = session_.View();
    return !view.displayInfo && (view.leftImage == ImageKind::Grayscale ||
                                 (view.splitWindow && view.rightImage == ImageKind::Grayscale));
}

void SessionController::ThenPreviews(std::function<void(const PreviewsMade&)> then) {
    std::optional<PreviewRequest> request;
    if (!session_.PreviewsCurrent())
        request = session_.PreparePreviews();
    if (!request) {
        then({});
        return;
    }
    // Once the previews are being made the step's own result is in: nothing is left to stop
    // but what a newer change supersedes.
    SetStoppable(false);
    running_->stop = std::stop_source();
    running_->previews = true;
    running_->key = session_.PreviewKeyNow();
    running_->superseded = false;
    Work<PreviewOutcome>(
        [this, request = std::move(*request)](const SessionWorker::Piece& piece) mutable {
            // The adjusted grey is shown as soon as it exists, unless it did not change.
            const SharedShownImage shownGray = request.current.gray;
            return MakePreviews(
                std::move(request), piece.context,
                [this, &piece, shownGray](const PreviewOutcome& partial) {
                    if (partial.previews.gray == shownGray && !partial.base)
                        return;
                    PreviewOutcome gray;
                    gray.base = partial.base;
                    gray.previews.gray = partial.previews.gray;
                    gray.previews.tone = partial.previews.tone;
                    piece.show([this, gray = std::move(gray)] {
                        // A grey no view shows waits for the rest.
                        if (!running_ || running_->superseded || (!gray.base && !GrayOnView()))
                            return;
                        session_.FinishGray(gray);
                        SessionChanges changes;
                        changes.images = true;
                        changes.original = changes.histogram = gray.base.has_value();
                        observer_.PartShown(changes);
                    });
                });
        },
        [this, then = std::move(then)](PreviewOutcome outcome) {
            running_->previews = false;
            PreviewsMade made;
            made.baseMade = outcome.base.has_value();
            made.outOfMemory = outcome.outOfMemory;
            if (outcome.outOfMemory || (!running_->superseded && !outcome.stopped))
                session_.FinishPreviews(std::move(outcome));
            else
                session_.DropPreviews(std::move(outcome));
            then(made);
        });
}

void SessionController::RequestRegeneration() {
    if (running_ && running_->previews) {
        // The previews being made are of the same settings: they are what this change asks.
        if (!running_->superseded && running_->key == session_.PreviewKeyNow() &&
            !regenerationQueued_) {
            return;
        }
        running_->superseded = true;
        running_->stop.request_stop();
    }
    if (regenerationQueued_)
        return;
    regenerationQueued_ = true;
    Queue(StepKind::Regenerate, [this] { StartRegeneration(); });
}

void SessionController::StartRegeneration() {
    regenerationQueued_ = false;
    const bool work = !session_.PreviewsCurrent();
    if (work)
        Begin(WaitKind::WithProgress, false);
    ThenPreviews([this](const PreviewsMade& made) {
        const bool superseded = running_->superseded;
        End();
        if (!superseded || made.outOfMemory) {
            SessionChanges changes;
            changes.images = true;
            changes.original = changes.histogram = made.baseMade;
            observer_.SessionChanged(changes);
        }
        Finished();
    });
}

void SessionController::PreviewDraft(const ParameterUpdate& update, const DraftArea& area) {
    if (!session_.Base().HasBaseGray() || area.Empty())
        return;
    ProcessParameters params = session_.WorkingSettings().params;
    ApplyParameterUpdate(update, params);
    draftWanted_ = DraftWish{params, area, session_.Base().id};
    Pump();
}

void SessionController::DropDrafts() {
    draftWanted_.reset();
    if (running_ && running_->kind == StepKind::Draft) {
        running_->superseded = true;
        running_->stop.request_stop();
    }
}

void SessionController::StartDraft() {
    const DraftWish wish = *draftWanted_;
    const ProcessParameters& params = wish.params;
    const DraftArea& area = wish.area;
    draftWanted_.reset();
    const BaseImages& base = session_.Base();
    // A drag never turns the polarity; a draft of another base would show another picture.
    if (!base.HasBaseGray() || base.id != wish.baseId || params.polarity != base.polarity) {
        Finished();
        return;
    }
    DraftRequest request;
    request.base = base;
    request.area = area;
    request.settings = session_.ProcessingSettings();
    request.settings.params = params;
    request.reduced = draftBase_;
    Work<DraftOutcome>(
        [request = std::move(request)](const SessionWorker::Piece& piece) mutable {
            return MakeDraft(std::move(request), piece.context);
        },
        [this](DraftOutcome outcome) {
            if (outcome.reduced.gray)
                draftBase_ = outcome.reduced;
            if (!running_->superseded && !outcome.stopped && outcome.images.gray)
                observer_.DraftShown(outcome.images);
            Finished();
        });
}

}  // namespace halvorn
