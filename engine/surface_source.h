#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/process_parameters.h"
#include "engine/surface_texture.h"

namespace halvorn {

/// Where a simulation takes its surface from.
struct SurfaceSources {
    std::string materialImagePath;  ///< the material picture (or its recoloured copy)
    std::string noisePatternPath;   ///< the noise pattern of generated surfaces
    int materialImageType = 0;      ///< 1 plain white, 2 plain black, otherwise the picture
    /// Seed of the generated surface; the current time in seconds when empty.
    std::optional<std::uint32_t> surfaceSeed;
};

/// Mid-gray, the surface shown when a material picture cannot be read.
inline constexpr Bgr kNeutralSurface{128, 128, 128};

/// The surface texture of a run.
/// - `surfaceSource` 1: generated from `surfaceColour` and the noise pattern; a pattern that
///   cannot be read gives the plain surface GeneratedSurfaceMean.
/// - any other value: a material picture. Image type 1 or 2 gives a plain white or black
///   surface without opening a file; otherwise the picture, or mid-gray when it cannot be read.
SurfaceTexture MakeSurface(const ProcessParameters& params, const SurfaceSources& sources);

}  // namespace halvorn
