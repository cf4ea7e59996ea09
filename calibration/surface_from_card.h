#pragma once

#include <string>

#include "calibration/card_layout.h"
#include "calibration/photo_measure.h"
#include "engine/surface_picture.h"
#include "engine/surface_texture.h"

namespace halvorn {

/// A material surface made from the photographed card's white reference (corrected for the
/// light): the reference's inner part at the card's resolution, mirrored back and forth to
/// fill 512 × 512 pixels, its colours cut into 256 groups by luminance, each group's mean
/// colour a palette entry.
SurfaceTexture SurfaceFromCard(const PhotoMeasurement& measurement, const CardLayout& layout);

/// The bytes of a material picture of the texture: an 8-bit BMP of 512 × 512 pixels with its
/// palette, pixel data at offset 1078, rows in the texture's order, at `dpi`.
std::vector<std::uint8_t> SurfacePictureBytes(const SurfaceTexture& texture, float dpi);

/// The texture written as a material picture under a new unique name in `folder`, owned by
/// the returned file (removed with it); empty when it cannot be written.
AdjustedPictureFile WriteTemporarySurface(const SurfaceTexture& texture, const std::string& folder);

}  // namespace halvorn
