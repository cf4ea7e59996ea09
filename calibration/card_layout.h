#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/process_parameters.h"

namespace halvorn {

/// A rectangle of card pixels: columns [x, x + width), rows [y, y + height) from the top.
struct CardRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const CardRect&) const = default;
};

enum class PatchRole {
    WhiteReference,  ///< left unburned: the colour of the material itself
    Wedge,           ///< one step of a tone wedge
    Solid,           ///< every dot fired
};

/// One measured area of the card.
struct CardPatch {
    PatchRole role = PatchRole::Wedge;
    int row = 0;     ///< the power row it belongs to (0 for the white reference)
    int step = 0;    ///< the wedge step, 0 = white; 0 for the others
    int gray = 255;  ///< the input grey it was engraved from
    CardRect rect;

    bool operator==(const CardPatch&) const = default;
};

/// One finder marker: a square of the 4 × 4 marker dictionary with its one-cell border.
struct CardMarker {
    int id = 0;  ///< 0 top left, 1 top right, 2 bottom right, 3 bottom left
    CardRect rect;

    bool operator==(const CardMarker&) const = default;
};

/// The power and speed one row of wedges is burned with.
struct PowerRow {
    float powerPercent = 100.0f;
    float speedPercent = 100.0f;

    bool operator==(const PowerRow&) const = default;
};

/// Sizes of the parts of a card, in millimetres, and how the wedge is laid out.
struct CardGeometry {
    double patchMm = 6.0;
    double gapMm = 1.5;
    double markerMm = 8.0;
    double marginMm = 3.0;
    int steps = 16;   ///< wedge steps, white to black, at least 11
    int columns = 8;  ///< wedge patches per line
    /// Extra unburned border added on each side, so that the card has a size asked for.
    double padXMm = 0.0;
    double padYMm = 0.0;
};

/// At most this many power rows: the pairs a material's response table holds.
inline constexpr int kMaxPowerRows = 5;

/// Everything the calibration needs to know of a card: where each part is, and what it was
/// made with.
struct CardLayout {
    int width = 0;   ///< card pixels
    int height = 0;  ///< card pixels
    float dpi = 0.0f;
    int steps = 0;
    std::vector<CardMarker> markers;  ///< ids 0..3
    std::vector<CardPatch> patches;   ///< the white reference first, then row by row
    std::vector<PowerRow> rows;       ///< one per row of wedges, at most kMaxPowerRows
    ProcessParameters params;         ///< the settings the card was engraved with
    std::string materialType;
    std::string materialName;
    std::string machineMake;
    std::string machineModel;
    /// Checksum of the engraved card (EngravedChecksum); 0 when unknown.
    std::uint64_t engravedChecksum = 0;

    /// The input grey of unburned card: 255, or 0 for a negative engraving (polarity 1).
    int UnburnedGray() const { return params.polarity == 1 ? 0 : 255; }
    const CardPatch* WhiteReference() const;
};

/// The grey of a wedge step as burned: `tone` 0 (none) .. 255 (full), turned into the input
/// grey that gives it at the card's polarity.
int InputGrayForBurn(int burn, int polarity);

/// Lays out a card at `dpi`: the markers in the corners, the white reference between the top
/// two, the wedge of each row below one another (geometry.steps patches in lines of
/// geometry.columns), and a solid patch per row between the bottom two markers. Nothing when
/// the geometry is unusable (fewer than 11 steps, no rows or more than kMaxPowerRows, parts
/// smaller than a few pixels).
std::optional<CardLayout> PlanCardLayout(const CardGeometry& geometry, float dpi,
                                         const std::vector<PowerRow>& rows, int polarity);

/// The card's size in millimetres for a geometry (what PlanCardLayout makes of it at any
/// resolution, before rounding to pixels).
struct CardSizeMm {
    double width = 0.0;
    double height = 0.0;
};
CardSizeMm CardSize(const CardGeometry& geometry, int rowCount);

/// The geometry that fills `size` (millimetres): the default one scaled by the largest factor
/// (at most 3) that fits, over every count of columns from 4 to the steps, with the room left
/// as unburned border. Nothing when even the default scaled by 0.5 does not fit; `smallest`
/// then tells the smallest size.
std::optional<CardGeometry> GeometryForSize(CardSizeMm size, int rowCount, int steps,
                                            CardSizeMm* smallest = nullptr);

/// FNV-1a (64 bits) of the engraved card's rows, 8 bits per pixel, top row first, `width`
/// bytes each: tells whether a card made again is the one that was engraved.
std::uint64_t EngravedChecksum(const std::vector<std::uint8_t>& rows, std::size_t stride, int width,
                               int height);

}  // namespace halvorn
