#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "documents/app_settings.h"
#include "engine/quality_readout.h"
#include "gcode/gcode_writer.h"
#include "session/core/engraving_advice.h"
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
    /// The physical size of the engraving in the unit and the engraved lines per image pixel
    /// (text 41424); the size alone without a machine resolution, empty without an image.
    std::string engraving;
    /// The quality readout of the images after Final Process, the values of ReadoutLines in
    /// order; each "working out..." while it is made, all empty without one.
    std::array<std::string, 4> readout;
    // The G-code job (empty until a final process with G-code settings).
    std::string jobTime;    ///< "3 min 07 s"
    std::string jobExtent;  ///< burned and travelled extent in the length unit
};

/// The machine fields for `settings` (the working copy).
void FillMachineFields(InfoPanelFields& fields, const AppSettings& settings,
                       const std::function<std::string(int)>& text);
/// The engraving field from the advice on the working image.
void FillEngravingField(InfoPanelFields& fields, const EngravingAdvice& advice,
                        const AppSettings& settings, const std::function<std::string(int)>& text);
/// The readout fields: from `readout`, else pending or empty.
void FillReadoutFields(InfoPanelFields& fields, const std::optional<QualityReadout>& readout,
                       bool pending);
/// The image fields for `facts`, then the machine fields.
void FillImageFields(InfoPanelFields& fields, const ImageFacts& facts, const AppSettings& settings,
                     const std::function<std::string(int)>& text);

/// The job fields for the session's job estimate (Session::JobEstimate), lengths in the
/// settings' unit; both empty without an estimate.
void FillJobFields(InfoPanelFields& fields, const std::optional<GcodeResult>& estimate,
                   const AppSettings& settings, const std::function<std::string(int)>& text);

}  // namespace halvorn
