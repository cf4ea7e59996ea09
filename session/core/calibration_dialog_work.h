#pragma once

// The calibration dialog's work on its worker: what a piece is asked, what it gives back and
// the state it keeps between pieces. Used by CalibrationDialogLogic alone.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "session/core/calibration_dialog_logic.h"

namespace halvorn {

/// A photo as the work knows it: the file and the power it was burned at.
struct PhotoKey {
    std::string path;
    std::optional<float> power;

    bool operator==(const PhotoKey&) const = default;
};

inline PhotoKey KeyOf(const CalibrationPhoto& photo) {
    return {photo.path, photo.power};
}

inline bool Holds(const std::vector<PhotoKey>& keys, const PhotoKey& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

/// What one piece of work is asked: the inputs as they are when it starts.
struct SyncRequest {
    std::uint64_t inputs = 0;
    std::string layoutPath;
    bool surface = false;
    BaseMaterial current;
    std::string userLibrary;
    std::vector<PhotoKey> measure;   ///< to be in the calibration: measured or not yet tried
    std::vector<PhotoKey> accepted;  ///< of these, the ones measured now
    std::vector<PhotoKey> previews;  ///< to be read for showing
    bool fit = false;
};

/// The worker's side: the layout read and the calibration with the photos measured in it.
/// Touched only by the piece of work that runs (one at a time).
struct CalibrationDialogLogic::Worker {
    bool read = false;
    std::string layoutPath;
    bool surface = false;
    std::optional<CardLayout> layout;
    std::string layoutProblem;
    bool differs = false;
    BaseMaterial base;
    std::unique_ptr<Calibration> calibration;
    std::vector<PhotoKey> applied;  ///< the photos measured into `calibration`
};

struct CalibrationDialogLogic::SyncResult {
    std::uint64_t inputs = 0;
    std::string layoutPath;
    bool surface = false;
    std::optional<CardLayout> layout;
    std::string layoutProblem;
    bool differs = false;
    BaseMaterial base;
    struct Photo {
        PhotoKey key;
        std::optional<PhotoOutcome> outcome;
        std::optional<BgrImage> preview;
        double scale = 1.0;
    };
    std::vector<Photo> photos;
    bool fitAsked = false;
    std::optional<CalibrationOutcome> outcome;
    bool stopped = false;
};

/// Brings the worker to the request (the layout read and its card engraved again, the
/// calibration started over when a measured photo is no longer wanted or the surface choice
/// changed), reads and measures the photos the calibration does not hold yet and those to be
/// shown, then fits when asked. Looks at `stop` before each photo and in the fit.
CalibrationDialogLogic::SyncResult RunSync(CalibrationDialogLogic::Worker& w, const SyncRequest& r,
                                           std::stop_token stop,
                                           const SideWork::Progress& progress);

}  // namespace halvorn
