#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "calibration/card_finder.h"
#include "calibration/card_layout.h"
#include "calibration/card_simulation.h"
#include "calibration/material_fit.h"
#include "calibration/photo_measure.h"
#include "calibration/tone_proposal.h"
#include "documents/material_record.h"
#include "engine/pipeline_settings.h"
#include "engine/quality_readout.h"

namespace halvorn {

/// What a calibration is asked for: the settings of the calibration dialog and of
/// `halvorn-cli calibrate`.
struct CalibrationSettings {
    struct Photo {
        std::string path;
        std::optional<float> power;  ///< "@POWER": the power it was burned at, else the layout's
    };
    std::string layoutPath;
    std::vector<Photo> photos;
    std::string name;              ///< the user material to save
    std::string type;              ///< its type; empty: the base material's
    bool surfaceFromCard = false;  ///< make its surface picture from the card's unburned area
};

/// The material the photographs are read against: its record and the settings that find its
/// surface (folders, picture, colour text, image type; `settings.params` its decoded record).
struct BaseMaterial {
    MaterialRecord record;
    PipelineSettings settings;
};

/// What one photograph gave.
struct PhotoOutcome {
    PhotoFailure failure = PhotoFailure::None;
    std::optional<FoundCard> card;  ///< where the card lies (also when measuring failed)
    std::vector<PowerRow> powers;   ///< the powers its rows were burned at
    double lightLow = 1.0;          ///< the light over the card, relative to its mean
    double lightHigh = 1.0;
};

/// A surface picture: 512 × 512 palette indices and the palette (blue, green, red).
struct SurfacePicture {
    std::vector<std::uint8_t> indices;
    std::array<Bgr, 256> palette{};
};

/// The measured wedge of one power: lightness by input grey, steps in wedge order.
struct MeasuredWedge {
    PowerRow power;
    WedgeLightness wedge;
};

struct CalibrationOutcome {
    std::vector<PowerRow> powers;  ///< the distinct powers photographed (FitReport's indexes)
    FitReport fit;
    ToneProposal tone;
    /// The material's new record: the base material's with the card's screen settings, power
    /// and machine, the fitted values and the proposed tone.
    ProcessParameters params;
    std::vector<MeasuredWedge> measured;
    std::optional<SurfacePicture> surface;  ///< when asked for
};

/// The calibration of a material from photographs of its test card: the logic of the
/// calibration dialog and of the command line, without windows. Photos are added one by one
/// (each found and measured at once, so a dialog can show the outline or the failure), then
/// Run fits the material. One thread.
class Calibration {
  public:
    Calibration(CardLayout layout, BaseMaterial base, bool surfaceFromCard);
    ~Calibration();

    /// Engraves the card again from its layout. False when the layout's record makes no
    /// engraving. `ChecksumMatches` then tells whether it is the card the layout describes.
    bool Prepare();
    bool ChecksumMatches() const { return checksumMatches_; }
    const CardLayout& Layout() const { return layout_; }

    /// Finds and measures the card in a photo (24-bit, top-down). `power`: the power it was
    /// burned at, for a card of one row; nothing: the layout's powers.
    PhotoOutcome AddPhoto(const BgrImage& photo, std::optional<float> power);
    /// The distinct powers measured so far.
    const std::vector<PowerRow>& Powers() const { return powers_; }

    /// Fits the material to every photo added; nothing when none was measured or when `stop`
    /// was set before the fit was done. `progress` receives 0..100 on this thread.
    std::optional<CalibrationOutcome> Run(std::stop_token stop = {},
                                          const std::function<void(int percent)>& progress = {});

  private:
    void EnsureSimulator();
    int PowerIndex(const PowerRow& row);

    CardLayout layout_;
    BaseMaterial base_;
    bool surfaceFromCard_;
    bool checksumMatches_ = false;
    std::optional<EngravedCard> engraved_;
    SurfaceTexture texture_;
    ProcessParameters start_;
    std::unique_ptr<CardSimulator> simulator_;
    std::optional<SurfacePicture> surface_;
    std::vector<PowerRow> powers_;
    std::vector<Observation> observations_;
};

/// The record the fit starts from: the card's record (screen, machine, power) with the base
/// material's surface, mark, response, spot growth and spot stretch.
ProcessParameters FitStart(const ProcessParameters& card, const ProcessParameters& material);

/// The base material's surface texture as the simulation makes it (its recoloured picture, or
/// its generated surface with seed 0 when it has none).
SurfaceTexture BaseSurface(const BaseMaterial& base);

}  // namespace halvorn
