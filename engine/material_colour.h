#pragma once

#include <string_view>

#include "engine/bitmap_record.h"
#include "engine/process_parameters.h"

namespace halvorn {

/// The five fractions of a material's colour text "B:…,C:…,R:…,G:…,BL:…" (brightness,
/// contrast, red, green and blue tint; the colour dialog keeps them in −1..1).
struct MaterialColour {
    double brightness = 0.0;
    double contrast = 0.0;
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;

    /// True when all five are exactly 0.
    bool IsZero() const;
    /// True when at least one fraction differs from 0 by 0.001 or more (NaN never does).
    bool AdjustsPicture() const;

    bool operator==(const MaterialColour&) const = default;
};

/// Reads a colour text. Only a text of at least two characters that begins with "B:" is read;
/// the five numbers are then scanned in order, each after its literal label ("B:", ",C:",
/// ",R:", ",G:", ",BL:"), and scanning stops at the first label or number that does not
/// match. Every value not supplied is 0. A number may be preceded by white space and a sign
/// and is read without regard to the process locale ("." is the decimal separator).
MaterialColour ParseMaterialColour(std::string_view text);

/// Contrast factor F = (c + 255) × 259 ÷ ((259 − c) × 255) with c = contrast × 255, in double
/// precision. 1 for a contrast of 0.
double ContrastFactor(const MaterialColour& colour);

/// Recolours the base and spread of a generated surface (surfaceColour values 0..5, blue,
/// green, red) in place. With b, c, r, g, bl the fractions × 255 and F the contrast factor:
///   blue base  = clamp(bl − g − r + b + ((blue base − 128) × F + 128), 0, 255)
///   green base = clamp(g − bl − r + b + ((green base − 128) × F + 128), 0, 255)
///   red base   = clamp(r − bl − g + b + ((red base − 128) × F + 128), 0, 255)
///   spread     = max(0, spread × F)
/// in double precision, stored as single. A colour whose five fractions are all 0 changes
/// nothing. A result that is not a number is stored as 0.
void AdjustGeneratedSurfaceColour(ProcessParameters& params, const MaterialColour& colour);

/// One palette colour of a recoloured material picture (channel values 0..255, blue, green,
/// red): v' = (v − 128) × F + 128 + tint + b, clamped to 0..255 and truncated, in double
/// precision; tint is bl, g or r for the blue, green and red channel. Not-a-number gives 0.
void AdjustPictureColour(PaletteEntry& entry, const MaterialColour& colour);

}  // namespace halvorn
