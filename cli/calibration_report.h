#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calibration/calibrated_material.h"
#include "calibration/calibration.h"

namespace halvorn::cli {

struct CardPhotoReport {
    std::string path;
    PhotoOutcome outcome;
};

/// Everything `calibrate` tells about its run.
struct CalibrationReport {
    MaterialRecord base;
    CardLayout layout;
    std::vector<CardPhotoReport> photos;
    const CalibrationOutcome* outcome = nullptr;
    std::string name;
    std::string type;
    std::optional<MaterialSaved> saved;  ///< empty for a dry run
    std::string library;
};

/// "PHOTO: card found (4 markers), burned at 55 %; light 0.81 .. 1.12 of its mean".
std::string PhotoLine(const CardPhotoReport& photo);

/// The result lines: the fit before and after, the fitted values, the tone proposed, what was
/// saved.
std::vector<std::string> ResultLines(const CalibrationReport& report);

/// --json: one object with the material, the photos, the fit, the fitted values, the tone and
/// every patch's measured and simulated L*a*b* before and after.
std::string CalibrationJson(const CalibrationReport& report);

}  // namespace halvorn::cli
