/*
 * Hashes integer lattice cells to make noise that tiles without seams. A sample point is scaled to
 * cell units and the indices of the cells around it are wrapped by the frequency before hashing,
 * so opposite edges of the square see the same random values. Those values pick gradients to blend
 * or points to measure distances to, and the fractal sum layers the blended kind.
 */
#include "tools/material_pictures/periodic_noise.h"

#include <cmath>
#include <limits>

namespace halvorn::tools {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The C++ remainder takes the sign of the dividend: with n = 8, index -1 leaves -1 and becomes 7.
int Wrap(int i, int n) {
    const int r = i % n;
    return r < 0 ? r + n : r;
}

// Slope and curvature are zero at t = 0 and t = 1, so neighbouring cells join without creases.
double Fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

struct Gradients {
    double x[256];
    double y[256];
    Gradients() {
        for (int i = 0; i < 256; ++i) {
            x[i] = std::cos(kTwoPi * i / 256.0);
            y[i] = std::sin(kTwoPi * i / 256.0);
        }
    }
};
const Gradients kGradients;

double Corner(int i, int j, double dx, double dy, std::uint32_t seed) {
    // The top eight hash bits give 0..255, exactly the index range of the gradient table.
    const std::uint32_t g =
        Hash(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), seed) >> 24;
    return kGradients.x[g] * dx + kGradients.y[g] * dy;
}

}  // namespace

std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B1u ^ a * 0x85EBCA77u ^ b * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

double HashUnit(std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
    return Hash(a, b, seed) / 4294967296.0;
}

double GradientNoise(double u, double v, int fx, int fy, std::uint32_t seed) {
    const double x = u * fx;
    const double y = v * fy;
    const double x0 = std::floor(x);
    const double y0 = std::floor(y);
    const double dx = x - x0;
    const double dy = y - y0;
    const int i0 = Wrap(static_cast<int>(x0), fx);
    const int j0 = Wrap(static_cast<int>(y0), fy);
    const int i1 = Wrap(i0 + 1, fx);
    const int j1 = Wrap(j0 + 1, fy);
    const double a = Corner(i0, j0, dx, dy, seed);
    const double b = Corner(i1, j0, dx - 1.0, dy, seed);
    const double c = Corner(i0, j1, dx, dy - 1.0, seed);
    const double d = Corner(i1, j1, dx - 1.0, dy - 1.0, seed);
    const double sx = Fade(dx);
    const double sy = Fade(dy);
    const double top = a + (b - a) * sx;
    const double bottom = c + (d - c) * sx;
    // Gradients have length 1 and the centre of a cell is about 0.707 from its corners, so the
    // blend peaks there at 0.707; the factor √2 brings that to 1.
    return (top + (bottom - top) * sy) * 1.41421356;
}

double FractalNoise(double u, double v, int fx, int fy, int octaves, double gain,
                    std::uint32_t seed) {
    double sum = 0.0;
    double amplitude = 1.0;
    double total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        // Doubled frequencies stay integers, which keeps the period at 1; the shifted seed gives
        // each octave its own gradients.
        sum += amplitude * GradientNoise(u, v, fx << o, fy << o, seed + 101u * o);
        total += amplitude;
        amplitude *= gain;
    }
    return sum / total;
}

CellDistances CellNoise(double u, double v, int n, std::uint32_t seed) {
    const double x = u * n;
    const double y = v * n;
    const int cx = static_cast<int>(std::floor(x));
    const int cy = static_cast<int>(std::floor(y));
    CellDistances d{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), 0};
    for (int j = cy - 1; j <= cy + 1; ++j) {
        for (int i = cx - 1; i <= cx + 1; ++i) {
            const auto wi = static_cast<std::uint32_t>(Wrap(i, n));
            const auto wj = static_cast<std::uint32_t>(Wrap(j, n));
            // The hash takes the wrapped cell, the position the unwrapped one: with n = 4, cell -1
            // borrows the point of cell 3 but stays left of 0, so distances run straight across
            // the seam.
            const double px = i + HashUnit(wi, wj, seed);
            const double py = j + HashUnit(wi, wj, seed + 7u);
            const double dist = std::hypot(px - x, py - y);
            if (dist < d.nearest) {
                d.second = d.nearest;
                d.nearest = dist;
                d.cell = Hash(wi, wj, seed + 13u);
            } else if (dist < d.second) {
                d.second = dist;
            }
        }
    }
    return d;
}

}  // namespace halvorn::tools
