#pragma once

#include <array>
#include <optional>

#include "calibration/card_layout.h"
#include "calibration/card_simulation.h"

namespace halvorn {

/// Why a photograph gives no measurement. Each has its text (CalibrationFailureText).
enum class PhotoFailure {
    None,
    NotAnImage,            ///< the file cannot be read as an image
    NoCard,                ///< no card found
    PartlyOutside,         ///< card partly outside the photo
    TooDark,               ///< too dark
    TooBright,             ///< the white reference is overexposed
    WhiteReferenceBurned,  ///< the white reference is burned
    NoBurn,                ///< the burned patches look like the unburned card
    PowerOfManyRows,       ///< "@POWER" given for a card whose rows have powers of their own
    TooManyPowers,         ///< the photos add up to more than five powers
};

/// A point of the photograph, in pixels (x to the right, y down, pixel centres at .5).
struct PhotoPoint {
    double x = 0.0;
    double y = 0.0;
};

/// Where the card lies in a photograph.
struct FoundCard {
    /// Card pixel → photo pixel: (x, y) ↦ ((h0 x + h1 y + h2) ÷ w, (h3 x + h4 y + h5) ÷ w) with
    /// w = h6 x + h7 y + h8; card pixel (0, 0) is the corner of the card's first pixel.
    std::array<double, 9> homography{};
    /// The card's corners in the photo: top left, top right, bottom right, bottom left.
    std::array<PhotoPoint, 4> outline{};
    int markersFound = 0;

    PhotoPoint Map(double x, double y) const;
};

/// Finds the card by its four markers (any rotation; perspective up to about 30° from square;
/// light marks on a dark material as well as dark ones on a light one). With two or more of its
/// markers found the card is found, unless its outline then reaches outside the photo (also
/// the verdict when only one marker is found and the outline it gives reaches outside); with
/// fewer markers, or markers that do not make a card's shape, no card is found.
std::optional<FoundCard> FindCard(const BgrImage& photo, const CardLayout& layout,
                                  PhotoFailure* failure = nullptr);

}  // namespace halvorn
