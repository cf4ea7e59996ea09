#pragma once

// The controller's operations as steps of the session's history; for the controller's own
// sources.

#include <utility>

#include "session/core/session_controller.h"

namespace halvorn {

/// One operation as one step: the session as it was when the operation began, and as it is
/// once the operation (with its report, and whatever the view did in answer) is over. An
/// operation run inside another, or inside a restore, is part of that one.
class SessionController::StepScope {
  public:
    /// `name` 0: named after the parameters that changed.
    StepScope(SessionController& controller, int name)
        : c_(controller), name_(name), outermost_(c_.depth_++ == 0 && c_.steps_) {
        if (outermost_)
            before_ = c_.history_->Capture(c_.session_);
    }
    ~StepScope() {
        --c_.depth_;
        if (!outermost_ || !c_.steps_)
            return;
        SessionSnapshot after = c_.history_->Capture(c_.session_);
        if (after.moment == before_.moment)
            return;
        const int name = name_ != 0 ? name_
                                    : ParameterStepName(before_.moment.working.params,
                                                        after.moment.working.params);
        c_.steps_->StepDone({name, std::move(before_), std::move(after)});
    }
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

  private:
    SessionController& c_;
    int name_;
    bool outermost_;
    SessionSnapshot before_;
};

}  // namespace halvorn
