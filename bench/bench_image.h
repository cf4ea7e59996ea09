#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/parallel.h"
#include "engine/process_parameters.h"

namespace halvorn::bench {

/// The engine's thread count for a benchmark run: HALVORN_BENCH_THREADS=N, else every core.
inline int UseBenchThreads() {
    const char* text = std::getenv("HALVORN_BENCH_THREADS");
    SetEngineThreads(text && *text ? std::atoi(text) : 0);
    return EngineThreads();
}

inline constexpr int kBenchWidth = 6000;
inline constexpr int kBenchHeight = 4000;
inline constexpr double kBenchMegapixels = kBenchWidth * double(kBenchHeight) / 1e6;

/// A 24-megapixel photo-like gray picture, top row first, unpadded: a smooth diagonal shading
/// with a slow ripple, a bright disc and a dark bar with sharp borders, and seeded grain.
/// Deterministic.
inline std::vector<std::uint8_t> PhotoLikeGray(int width = kBenchWidth, int height = kBenchHeight) {
    std::vector<double> across(static_cast<std::size_t>(width));
    std::vector<double> down(static_cast<std::size_t>(height));
    for (int x = 0; x < width; ++x)
        across[static_cast<std::size_t>(x)] = std::cos(x * 0.0041);
    for (int y = 0; y < height; ++y)
        down[static_cast<std::size_t>(y)] = std::sin(y * 0.0063);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    std::uint32_t state = 0x2545F491u;
    const double cx = width * 0.6;
    const double cy = height * 0.45;
    const double r2 = 0.04 * width * width;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double v =
                30.0 + 110.0 * x / width + 60.0 * y / height +
                25.0 * down[static_cast<std::size_t>(y)] * across[static_cast<std::size_t>(x)];
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r2)
                v += 50.0;
            if (x > width / 8 && x < width / 4 && y > height / 3)
                v -= 70.0;
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            v += static_cast<int>(state % 25) - 12;
            pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>(v < 0     ? 0
                                          : v > 255 ? 255
                                                    : std::lround(v));
        }
    }
    return pixels;
}

/// A 24-megapixel colour photo (BGRA, opaque) from the photo-like gray.
inline std::vector<std::uint8_t> PhotoLikeColour() {
    const std::vector<std::uint8_t> gray = PhotoLikeGray();
    std::vector<std::uint8_t> pixels(gray.size() * 4);
    for (std::size_t i = 0; i < gray.size(); ++i) {
        pixels[4 * i] = gray[i];
        pixels[4 * i + 1] = static_cast<std::uint8_t>(gray[i] / 2 + 60);
        pixels[4 * i + 2] = static_cast<std::uint8_t>(255 - gray[i]);
        pixels[4 * i + 3] = 255;
    }
    return pixels;
}

/// The benchmarks' picture: the binary PGM of kBenchWidth × kBenchHeight named by
/// HALVORN_BENCH_IMAGE (so that a peer can be measured on the same pixels), else PhotoLikeGray.
/// An unreadable or wrongly sized file gives an empty picture.
inline std::vector<std::uint8_t> BenchPicture() {
    const char* path = std::getenv("HALVORN_BENCH_IMAGE");
    if (!path || !*path)
        return PhotoLikeGray();
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    if (!in || magic != "P5" || width != kBenchWidth || height != kBenchHeight || maximum != 255)
        return {};
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    if (!in)
        return {};
    return pixels;
}

/// Every engraving stage on: edges (n = 27), the screen with noise and the threshold of the
/// mix; no simulation.
inline ProcessParameters AllEngravingStages() {
    ProcessParameters p;
    p.edgesEnabled = 1;
    p.edgeExtent = 20;
    p.edgeStrength = 30;
    p.screenEnabled = 1;
    p.noiseGain = 40;
    p.edDensity = 20;
    p.screenWeight = 80;
    p.thresholdEnabled = 1;
    p.simulationEnabled = 0;
    return p;
}

/// A burn that shows: full power, one response pair, a brown mark and the simulation on, with
/// `spot` inches of spot (0.004: the 5 x 5 simulation at 500 dpi); the other stages off.
inline ProcessParameters VisibleDots(float spot = 0.004f) {
    ProcessParameters p;
    p.powerPercent = 100;
    p.responseCount = 1;
    p.responseTable[0] = 200;
    p.spotTable[0] = 1;
    p.spotSize = spot;
    p.refSpotSize = p.spotSize;
    p.markModel = 2;
    p.markColours[0] = {60, 30, 10};
    p.edgesEnabled = 0;
    p.screenEnabled = 0;
    p.thresholdEnabled = 1;
    p.simulationEnabled = 1;
    return p;
}

}  // namespace halvorn::bench
