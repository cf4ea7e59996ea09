#pragma once

#include <string>

#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/json_writer.h"
#include "cli/photo_report.h"
#include "session/core/engraving_advice.h"
#include "session/core/session.h"

namespace halvorn::cli {

// The engraving advice on the command line: the resample of --size, the advice's lines among
// the results of process, and its text and JSON forms for advise.

/// --size: resamples the working image to that physical size at --dpi, else at the engraver's
/// resolution, keeping its aspect ratio (the pixels of the advice's target). Failures are
/// reported under `subject`.
bool ResampleToSize(Session& session, const std::string& subject, const CliOptions& options,
                    Console& console);

/// The advice on the session's working image (SessionAdvice: an enlargement by --resize or
/// --size is measured against the photo's own pixels) as a result line per item above info and
/// one for the recommendation: "advice: SUBJECT: SEVERITY: TEXT" with severity notice or
/// warning, "advice: SUBJECT: Recommended: ...". With a photo's account (`report`, --json) the
/// whole advice, every item, is also its section "advice" (as WriteAdviceJson writes it).
void ReportAdvice(const Session& session, const std::string& subject, const CliOptions& options,
                  Console& console, PhotoReport* report = nullptr);

/// Every item as "SEVERITY: TEXT" on a line of its own, then the recommendation and the
/// options of process that carry it out ("process does it with: --size 100mm").
std::string AdviceLines(const EngravingAdvice& advice, SizeUnit unit, const CliOptions& options);

/// The keys "unit", "items" (an array: kind, severity, text and the item's figures, lengths in
/// `unit`) and "recommendation" (width, height, dpi, text, or null) into the open object.
void WriteAdviceJson(JsonWriter& json, const EngravingAdvice& advice, SizeUnit unit);

/// "mm", "cm" or "in".
const char* UnitName(SizeUnit unit);

}  // namespace halvorn::cli
