#pragma once

#include <functional>
#include <string>

#include "documents/app_settings.h"
#include "session/core/length_unit.h"
#include "session/core/session.h"

namespace halvorn {

/// The texts of the information panel's read-only fields.
struct InfoPanelFields {
    // Image fields (empty until an image is filled in).
    std::string path;
    std::string pixels;     ///< width, "%u"
    std::string lines;      ///< height, "%u"
    std::string imageSize;  ///< printed size in the unit, or text 40524 when a DPI is 0
    std::string pixelSize;  ///< text 40526 with width and height
    std::string bits;       ///< bits per pixel
    std::string imageDpi;   ///< horizontal DPI, "%.0f"
    std::string fileSize;   ///< uncompressed size, text 40527 (MB) or 40528 (KB)
    // Machine fields.
    std::string machine;     ///< make ": " model " (" watts ")"
    std::string spotSize;    ///< "%.3f" in the length unit
    std::string maxSpeed;    ///< "%.1f" in the speed unit
    std::string machineDpi;  ///< "%d"
    std::string lengthUnit;
    std::string speedUnit;
};

/// The machine fields for `settings` (the working copy).
void FillMachineFields(InfoPanelFields& fields, const AppSettings& settings,
                       const std::function<std::string(int)>& text);
/// The image fields for `facts`, then the machine fields.
void FillImageFields(InfoPanelFields& fields, const ImageFacts& facts, const AppSettings& settings,
                     const std::function<std::string(int)>& text);

}  // namespace halvorn
