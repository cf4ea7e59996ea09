#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "documents/app_settings.h"
#include "session/core/image_kind.h"

namespace halvorn::cli {

struct PlannedImage {
    ImageKind kind = ImageKind::Engraved;
    std::string path;
};

/// What one photo's run writes.
struct OutputPlan {
    std::vector<PlannedImage> images;
    std::optional<std::string> parameters;  ///< --export-params
    std::optional<std::string> session;     ///< --save-session
    std::optional<std::string> report;      ///< --report
    std::optional<std::string> gcode;       ///< --gcode
};

/// The images of one photo: first the explicit --engraved, --grayscale, --simulated and
/// --original paths as given, then, with --out DIR, each kind of --formats (the engraved image
/// alone without it) as DIR + "/" + the file name "Save Images..." proposes for `imagePath`
/// (base name + " (ENGR)" etc.) + "." + the extension: the one given, else the default file
/// type of that image in `settings` (one leading full stop removed), else "bmp" (the type an
/// empty setting writes).
OutputPlan PlanOutputs(const CliOptions& options, const std::string& imagePath,
                       const AppSettings& settings);

/// The path with every link and "." or ".." resolved as far as it exists (the rest taken
/// lexically), absolute; how two paths are told to be the same file.
std::string CanonicalPath(const std::string& path);

/// Why the planned files may not be written, one text per refused path ("PATH: reason"):
/// the path is one of `inputs` (canonical paths of every file the run reads), an output
/// already written in this run (`written`, canonical), planned twice for this photo, a
/// folder, anything else but a regular file (a device, a pipe: also with `force`; a link is
/// judged by what it names), or an existing file while `force` is off. Empty: everything may be
/// written.
std::vector<std::string> CheckOutputs(const OutputPlan& plan, const std::set<std::string>& inputs,
                                      const std::set<std::string>& written, bool force);

}  // namespace halvorn::cli
