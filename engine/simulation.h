#pragma once

#include <cstdint>
#include <vector>

#include "engine/bitmap_record.h"
#include "engine/dot_model.h"
#include "engine/process_parameters.h"
#include "engine/surface_source.h"
#include "engine/surface_texture.h"

namespace halvorn {

/// Renders how `engraved` looks engraved into the surface, into `out`, a new 24-bit record of
/// the engraved image's size whose resolution is the engraved image's whole horizontal dpi on
/// both axes. Rows y are counted from the top of the picture.
///
/// Surface: pixel (x, y) starts as texture pixel (x mod 512, stored texture row y mod 512) seen
/// through TextureColours (surface palette, then the tint).
///
/// Firing: in a 1-bit image a dot fires where its bit (most significant first, set = white)
/// is 1 when `polarity` is 1 and 0 otherwise. In an 8-bit image every pixel fires with the
/// level L = v (`polarity` 1) or 255 − v (otherwise) of its value v, with the weights of
/// darkness D × L ÷ 255 (D itself for L = 255; nothing for L = 0) and the reach of D.
/// Only dots with R ≤ x ≤ width − 1 − R and 2 ≤ y ≤ height − 3 fire; pixels outside that band
/// still receive the effects of dots within reach.
///
/// A fired dot changes each pixel (x + dx, y + dy), |dx|, |dy| ≤ R, per channel c with weight w:
/// c = clamp(integer part of ((c × w + (128 − w) × m) ÷ 128), 0, 255), m = 0 for `markModel`
/// 1 (darkening) and the channel of the first mark colour for `markModel` 2; other mark models
/// leave the surface as it is. Dots apply row by row from the top, left to right.
///
/// Every row is rendered by the same rule, the last ones too, whatever the polarity and reach.
///
/// Rendered in bands of rows on the engine's threads, with identical bytes for any thread
/// count. Each band holds 2R + 1 rows of surface colour at once. False, with `out` unchanged, for
/// an engraved image that is not a 1- or 8-bit record with pixels.
bool RenderSimulation(const BitmapRecord& engraved, const SurfaceTexture& texture,
                      const ProcessParameters& params, const DotModel& model, BitmapRecord& out);

/// The whole simulation stage: the surface of MakeSurface, the dot model of ComputeDotModel on
/// its average colour, then RenderSimulation.
bool Simulate(const BitmapRecord& engraved, const ProcessParameters& params,
              const SurfaceSources& sources, BitmapRecord& out);

/// Simulate, with the rendered rows written straight into `out` top row first, each of the
/// 24-bit record's stride (padding zero): the pixels Simulate's record holds, rows reversed.
/// A buffer of the right size is written over without being cleared first. False, with `out`
/// unchanged, where Simulate gives false.
bool SimulateTopDown(const BitmapRecord& engraved, const ProcessParameters& params,
                     const SurfaceSources& sources, std::vector<std::uint8_t>& out);

}  // namespace halvorn
