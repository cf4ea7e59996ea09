// The controller's history: each operation a person starts is one step from the session as it
// began to the session as it ended (with the view's answers to its report); a restore puts the
// session back to either end of a step.
#include "session/core/session_controller.h"
#include "session/core/session_text.h"

namespace halvorn {

void SessionController::SetSteps(SessionSteps* steps) {
    steps_ = steps;
    history_ = steps ? std::make_unique<SessionHistory>(session_) : nullptr;
    if (running_)
        running_->step.reset();
}

void SessionController::ForgetSteps() {
    if (!steps_)
        return;
    history_ = std::make_unique<SessionHistory>(session_);
    steps_->StepsForgotten();
}

void SessionController::KeepLeftImages() {
    if (!history_)
        return;
    std::vector<SessionHistory::LeftImage> left = history_->TakeLeftImages();
    if (left.empty())
        return;
    if (worker_->Inline()) {
        for (const SessionHistory::LeftImage& image : left)
            history_->Keep(
                image, ImageKeeper::Pack(*image.pixels, image.width, image.height, image.version));
        return;
    }
    using Packed = std::vector<std::shared_ptr<KeptImage>>;
    // The pixels left are shared and never change: they are deflated while the session goes
    // on (a restore may run meanwhile: it reads them too).
    auto shared = std::make_shared<const std::vector<SessionHistory::LeftImage>>(std::move(left));
    Queue(StepKind::Keep, [this, shared] {
        Work<Packed>(
            [shared](const SessionWorker::Piece&) {
                Packed packed;
                for (const SessionHistory::LeftImage& image : *shared) {
                    packed.push_back(
                        ImageKeeper::Pack(*image.pixels, image.width, image.height, image.version));
                }
                return packed;
            },
            [this, shared](Packed packed) {
                for (std::size_t i = 0; history_ && i < packed.size(); ++i)
                    history_->Keep((*shared)[i], std::move(packed[i]));
                Finished();
            });
    });
}

void SessionController::BeginStep(int name) {
    if (!steps_ || !running_ || depth_ > 0)
        return;
    running_->step = OpenStep{name, history_->Capture(session_)};
}

void SessionController::EndStep(std::optional<OpenStep> open) {
    if (!open || !steps_ || !history_)
        return;
    OpenStep& step = *open;
    SessionSnapshot after = history_->Capture(session_);
    if (after.moment == step.before.moment)
        return;
    const int name = step.name != 0 ? step.name
                                    : ParameterStepName(step.before.moment.working.params,
                                                        after.moment.working.params);
    steps_->StepDone({name, std::move(step.before), std::move(after)});
}

bool SessionController::CanRestoreNow() const {
    const auto previewsOnly = [](StepKind kind) {
        return kind == StepKind::Regenerate || kind == StepKind::Draft || kind == StepKind::Keep;
    };
    if (running_ && !previewsOnly(running_->kind))
        return false;
    for (const auto& [kind, start] : queue_) {
        if (!previewsOnly(kind))
            return false;
    }
    return true;
}

bool SessionController::Restore(const SessionSnapshot& snapshot) {
    if (!history_)
        return false;
    if (CanRestoreNow())
        return RestoreNow(snapshot);
    // After the operation under way, as a step of its own in the queue.
    Queue(StepKind::Instant, [this, snapshot] {
        if (!RestoreNow(snapshot))
            ForgetSteps();
        Finished();
    });
    return true;
}

bool SessionController::RestoreNow(const SessionSnapshot& snapshot) {
    if (!history_)
        return false;
    const bool otherImage = snapshot.moment.imageVersion != session_.ImageVersion();
    const bool otherPolarity =
        snapshot.moment.working.params.polarity != session_.WorkingSettings().params.polarity;
    if (!history_->Restore(session_, snapshot)) {
        prompts_.Tell({step_texts::kImageLost, texts::kError, {}, false});
        return false;
    }
    DropDrafts();
    // The regeneration under way is of another state: its work is over for the view, whose
    // report comes now.
    if (running_ && running_->wait)
        End();
    // The view's answers to the report (the panel's reload) belong to the restore.
    ++depth_;
    SessionChanges changes;
    changes.images = changes.parameters = changes.facts = changes.choice = changes.page = true;
    changes.original = changes.histogram = otherImage || otherPolarity;
    changes.newImage = changes.state = changes.fit = otherImage;
    changes.estimate = true;
    observer_.SessionChanged(changes);
    --depth_;
    // As after a gesture: the previews under way are of another state and never shown; those
    // of this one follow.
    RequestRegeneration();
    KeepLeftImages();
    return true;
}

}  // namespace halvorn
