#pragma once

#include <optional>
#include <vector>

#include "calibration/card_finder.h"
#include "calibration/card_layout.h"
#include "calibration/patch_measure.h"
#include "engine/surface_texture.h"

namespace halvorn {

/// What the unburned card should look like where the lighting is measured.
enum class SurfaceReference {
    /// The material's surface texture as the simulation lays it on the card: uneven light and
    /// the colour of the light are both taken out, the unburned card then shows the texture.
    Texture,
    /// Unknown (the surface picture is to be made from the photo): the uneven light is taken
    /// out, and the unburned card keeps the colour the white reference has in the photo.
    Photographed,
};

/// A photograph of a card, measured.
struct PhotoMeasurement {
    int grid = 1;  ///< card pixels a side of one measuring cell
    /// The card rectified, the light corrected: one linear colour per measuring cell.
    LinearImage card;
    /// The corrected robust mean of each patch of the layout, in the layout's order.
    std::vector<LinearRgb> patches;
    /// The light over the card, as the corrected image divided it out: its smallest and
    /// largest value relative to its mean (1 and 1 for even light), in luminance.
    double lightLow = 1.0;
    double lightHigh = 1.0;
};

/// Rectifies the photo onto the card, corrects uneven light and white balance from the unburned
/// parts (the white reference and the margins and gaps between the patches) and measures each
/// patch (MeasuredArea, RobustMean). The light is a quadratic in the card's coordinates per
/// channel, fitted to the logarithm of photographed ÷ expected colour over blocks of unburned
/// card, outliers (more than three median deviations) left out. Failures: TooDark when neither
/// the white reference nor a solid patch reaches a luminance of 0.01 (an 8-bit value of about
/// 25); TooBright when a tenth of the white reference is clipped at the top; the white
/// reference is burned when, with the light measured on the margins alone, it differs from the
/// surface expected there by a ΔE of more than 12; NoBurn when no solid patch differs from the
/// white reference by a ΔE of 3 or more.
std::optional<PhotoMeasurement> MeasurePhoto(const BgrImage& photo, const FoundCard& found,
                                             const CardLayout& layout,
                                             const SurfaceTexture& surface,
                                             const ProcessParameters& params,
                                             SurfaceReference reference,
                                             PhotoFailure* failure = nullptr);

}  // namespace halvorn
