#pragma once

#include "session/core/session_observer.h"

namespace halvorn {

/// The length of one piece of a controller's work, shown to the observer: begins when made,
/// ends when gone, whatever way the operation leaves.
class ControllerWork {
  public:
    ControllerWork(SessionObserver& observer, WaitKind kind) : observer_(observer), kind_(kind) {
        observer_.WorkBegins(kind_);
    }
    ~ControllerWork() { observer_.WorkEnds(kind_); }
    ControllerWork(const ControllerWork&) = delete;
    ControllerWork& operator=(const ControllerWork&) = delete;

  private:
    SessionObserver& observer_;
    WaitKind kind_;
};

}  // namespace halvorn
