/*
 * Chooses the surface of a run: generated from noise, plain white or black, or read from a
 * picture, with a plain colour standing in for an unreadable input.
 */
#include "engine/surface_source.h"

#include <ctime>

#include "engine/noise_pattern.h"
#include "engine/surface_generated.h"

namespace halvorn {

SurfaceTexture MakeSurface(const ProcessParameters& params, const SurfaceSources& sources) {
    if (params.surfaceSource == 1) {
        const std::optional<NoisePattern> pattern = LoadNoisePattern(sources.noisePatternPath);
        if (!pattern)
            return PlainSurface(GeneratedSurfaceMean(params));
        // A given seed, 0 included, makes the surface repeatable; without one, runs started within
        // the same second share a seed.
        const std::uint32_t seed = sources.surfaceSeed
                                       ? *sources.surfaceSeed
                                       : static_cast<std::uint32_t>(std::time(nullptr));
        return GenerateSurface(params, *pattern, seed);
    }
    if (sources.materialImageType == 1)
        return PlainSurface(Bgr{255, 255, 255});
    if (sources.materialImageType == 2)
        return PlainSurface(Bgr{0, 0, 0});
    std::optional<SurfaceTexture> picture = LoadMaterialSurface(sources.materialImagePath);
    if (!picture)
        return PlainSurface(kNeutralSurface);
    // Moves the texture out of the optional, which avoids copying 262144 index bytes.
    return std::move(*picture);
}

}  // namespace halvorn
