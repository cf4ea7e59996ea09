#pragma once

#include <span>
#include <vector>

#include "engine/lab_colour.h"
#include "engine/pipeline_settings.h"

namespace halvorn {

/// Steps of the tone wedge of a test card and of the readout, white to black: 255 ÷ 15 = 17
/// grey levels apart.
inline constexpr int kWedgeSteps = 16;

/// The input greys of a wedge of `steps` steps (at least 2) from white to black: step k has
/// 255 × (steps − 1 − k) ÷ (steps − 1), rounded half away from zero. Empty for fewer steps.
std::vector<int> WedgeGreys(int steps = kWedgeSteps);

/// Side, in pixels, of the flat patch SimulateGrayPatches renders for each grey, and of the
/// square in its middle whose colour is taken (the screen settles within the rows and columns
/// around it).
inline constexpr int kGrayPatchPixels = 64;
inline constexpr int kGrayPatchMeasured = 40;

/// The colour the engraving of a flat patch of each adjusted grey (0..255, clamped) takes with
/// these settings: each grey fills a patch of its own, run through RunMemoryPipeline, so that
/// every patch lies on the same place of the material's surface and only the burn tells them
/// apart. The colour is the mean linear colour of the patch's middle, as L*a*b*. Empty when the
/// settings make no simulated image (simulation, screen and threshold off, or the surface
/// cannot be simulated). The settings are used as they stand: a recoloured material picture
/// must be prepared by the caller, and a generated surface needs `surfaceSeed` to give the same
/// colours twice.
std::vector<Lab> SimulateGrayPatches(const PipelineSettings& settings, std::span<const int> greys);

/// Mean linear colour of the pixels [x0, x0 + w) × [y0, y0 + h) of 24-bit rows (blue, green,
/// red, top row first, `stride` bytes apart), as L*a*b*.
Lab MeanColour(const std::uint8_t* rows, std::size_t stride, int x0, int y0, int w, int h);

}  // namespace halvorn
