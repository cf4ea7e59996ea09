#pragma once

#include "session/core/side_work.h"

class QObject;

namespace halvorn {

/// The post of work that runs beside the window's operations: each function goes to
/// `receiver`'s event loop (its thread, the interface thread) and runs there. `receiver` must
/// outlive every SideWork made with it: a window or dialog owns its SideWork, which waits for
/// its threads before the receiver goes.
SideWork::Post QtPost(QObject* receiver);

}  // namespace halvorn
