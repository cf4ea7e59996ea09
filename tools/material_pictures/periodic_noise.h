#pragma once

#include <cstdint>

namespace halvorn::tools {

/// Noise that repeats exactly over the unit square: every function takes u, v in texture
/// units (one period = 1, any real value) and integer frequencies, so that a 512 × 512
/// picture sampled at u = x ÷ 512, v = y ÷ 512 tiles without seams. Deterministic in `seed`.

/// Gradient noise with fx × fy lattice cells over the unit square; about −1..1.
double GradientNoise(double u, double v, int fx, int fy, std::uint32_t seed);

/// Sum of `octaves` gradient noises, each with twice the frequencies and `gain` times the
/// amplitude of the one before, normalised to about −1..1.
double FractalNoise(double u, double v, int fx, int fy, int octaves, double gain,
                    std::uint32_t seed);

/// Distances to the nearest and second nearest of one random point per cell of an n × n
/// grid over the unit square (on the torus), in cell units.
struct CellDistances {
    double nearest = 0.0;
    double second = 0.0;
    std::uint32_t cell = 0;  ///< hash of the nearest point's cell, for per-cell values
};
CellDistances CellNoise(double u, double v, int n, std::uint32_t seed);

/// A hash of integers to 0..2^32 − 1 and to 0..1.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t seed);
double HashUnit(std::uint32_t a, std::uint32_t b, std::uint32_t seed);

}  // namespace halvorn::tools
