#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calibration/card_layout.h"
#include "calibration/card_simulation.h"
#include "engine/pipeline_settings.h"

namespace halvorn {

/// What a test card is made of: the session's settings (its screen, threshold and machine;
/// its material for the simulation), the names to record, the sizes and the powers.
struct CardRequest {
    PipelineSettings settings;
    std::string materialType;
    std::string materialName;
    std::string machineMake;
    std::string machineModel;
    CardGeometry geometry;
    /// One power per row of wedges (at most kMaxPowerRows); empty: one row at the settings'
    /// power. Every row is burned at the settings' speed.
    std::vector<float> powers;
};

/// A card made: its layout, the input greys it was engraved from (layout size, top row first)
/// and the engraved image.
struct TestCard {
    CardLayout layout;
    std::vector<std::uint8_t> gray;
    EngravedCard engraved;
};

enum class CardFailure {
    None,
    NoEngraving,  ///< screen and threshold both off: nothing to engrave
    BadGeometry,  ///< the sizes make no card at this resolution
    TooManyRows,  ///< more than kMaxPowerRows powers
};

/// The settings a card is engraved with: the session's, with no tone adjustment (the wedge's
/// greys are engraved as they stand), no edge enhancement (the patches are flat), the image at
/// the engraver's resolution, and row 0's power.
ProcessParameters CardParameters(const ProcessParameters& session, float firstPower);

/// The input greys of a card: unburned everywhere, the markers' dark cells and every patch
/// burned as the layout says.
std::vector<std::uint8_t> CardGrayImage(const CardLayout& layout);

/// Lays out the card at the engraver's resolution and engraves it through the engine's
/// in-memory pipeline. The layout's checksum is that of the engraving.
std::optional<TestCard> MakeTestCard(const CardRequest& request, CardFailure* failure = nullptr);

/// The same card engraved again from its layout alone (its record and geometry), as the
/// calibration needs it; `settings` gives the folders (the noise pattern). Nothing when the
/// record makes no engraving.
std::optional<EngravedCard> EngraveLayout(const CardLayout& layout,
                                          const PipelineSettings& settings);

}  // namespace halvorn
