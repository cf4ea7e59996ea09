#pragma once

// Waiting for a session window's work: its operations run on a thread of their own and their
// results reach the window through its event queue, so a test spins the event loop until the
// window has shown them.

#include <QTest>

#include "session/window/session_window.h"

namespace halvorn::testing {

/// Spins the event loop until no operation of the window runs or waits and their end is
/// shown; false after `timeoutMs`.
inline bool Settled(const SessionWindow& window, int timeoutMs = 30000) {
    return QTest::qWaitFor([&] { return window.Idle(); }, timeoutMs);
}

}  // namespace halvorn::testing
