#pragma once

#include <optional>
#include <string>

#include "calibration/card_maker.h"
#include "calibration/card_simulation.h"
#include "engine/imaging/imaging_types.h"

namespace halvorn {

/// The engraved card as an image file holds it: one bit a pixel (set = white) for a
/// thresholded card, the mixed grey otherwise; for a negative engraving (polarity 1) the
/// negative, as a session's engraved file holds it, so that black is burned for the laser.
PixelBuffer CardPixels(const EngravedCard& card, int polarity);

/// What writing a card's files went wrong with; None when both were written.
enum class CardFileFailure { None, Image, Layout };

/// Writes the engraved card (PNG, BMP or TIFF by the extension, at the card's resolution, as an
/// engraved image is saved) and its layout file, each replacing an existing file only when
/// complete. The image is written first; a layout that cannot be written leaves the image.
CardFileFailure WriteCardFiles(const TestCard& card, const std::string& imagePath,
                               const std::string& layoutPath);

/// The card as burned into a material (CardSimulator and SimulateCard with its record), as an
/// image file (24-bit) at the card's resolution; false when it cannot be written.
bool WriteSimulatedCard(const BgrImage& burned, float dpi, const std::string& path);

/// A photograph decoded for the calibration (frame 0, its stored orientation applied, 24-bit);
/// nothing when the file cannot be read as an image or is too large to hold.
std::optional<BgrImage> ReadPhoto(const std::string& path);

}  // namespace halvorn
