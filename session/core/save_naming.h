#pragma once

#include <string>
#include <vector>

#include "documents/app_settings.h"
#include "session/core/image_kind.h"

namespace halvorn {

/// One entry of a save dialog's file-type list: the text by number and its patterns.
struct SaveFilter {
    int text = 0;
    std::string patterns;  ///< e.g. "*.jpg;*.jpeg"
};

/// What the save dialog of "Save Images..." proposes for one image.
struct SaveProposal {
    std::string folder;            ///< ends with "/"
    std::string fileName;          ///< base name + suffix (no extension, except for G-code)
    std::string defaultExtension;  ///< without the leading full stop; may be empty
    std::vector<SaveFilter> filters;
    int filterIndex = 1;  ///< 1-based index into filters
};

/// " (ENGR)", " (GRAY)", " (SIM)" or " (ORIG)".
std::string SaveSuffix(ImageKind kind);

/// The proposal for `kind` of a session whose photograph came from `imagePath` (a path, or the
/// pasted-image text): the photograph's folder, or dataFolder when the path has no folder; its
/// file name up to the last full stop; the default extension setting of the image kind with
/// one leading full stop removed; BMP, JPEG, PNG and TIFF filters (no JPEG for the engraved
/// image), the index chosen by that extension.
SaveProposal ProposeSave(ImageKind kind, const std::string& imagePath, const AppSettings& settings);

/// The proposal of "Export G-code...": the folder and name of the engraved image's proposal,
/// the name with its extension (".gcode") so the dialog shows it whole, one G-code filter
/// (text 41518, "*.gcode") and the default extension "gcode".
SaveProposal ProposeGcodeSave(const std::string& imagePath, const AppSettings& settings);

}  // namespace halvorn
