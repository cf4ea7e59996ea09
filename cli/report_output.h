#pragma once

#include <string>

#include "session/core/session.h"

namespace halvorn::cli {

/// Writes the report page of `session` to `path` as a one-page PDF, as "Export Report as
/// PDF..." does (atomically: a failure leaves any old file as it was). Empty on success, else
/// why. Without a running Qt application, one is started on the off-screen platform for the
/// call (text needs it); the C library's locale stays as it was.
std::string WriteReport(const Session& session, const std::string& path);

}  // namespace halvorn::cli
