#pragma once

#include <array>
#include <cstdint>

#include "calibration/card_finder.h"
#include "calibration/card_simulation.h"

namespace halvorn::testing {

/// How a simulated card is "photographed": placed in front of a pinhole camera, tilted and
/// turned, lit unevenly by coloured light, blurred, with sensor noise, saved as a JPEG.
struct PhotoShot {
    int width = 900;
    int height = 700;
    double rotationDeg = 0.0;  ///< turn in the card's plane
    double tiltXDeg = 0.0;     ///< the card leans back (about its horizontal axis)
    double tiltYDeg = 0.0;     ///< ... turns aside (about its vertical axis)
    double fill = 0.7;         ///< the card's outline spans this share of the photo
    double offsetX = 0.0;      ///< centre moved by this share of the photo's width
    double offsetY = 0.0;
    double exposure = 1.0;
    double gradient = 0.0;  ///< light falls off by this share across the photo
    double gradientDeg = 0.0;
    double vignette = 0.0;                       ///< ... and by this share towards the corners
    std::array<double, 3> light{1.0, 1.0, 1.0};  ///< red, green, blue of the light
    double blurSigma = 0.7;                      ///< photo pixels
    double noise = 1.5;                          ///< standard deviation in 8-bit levels
    int jpegQuality = 85;                        ///< 0: no JPEG
    unsigned seed = 1;
    std::array<std::uint8_t, 3> background{70, 80, 90};  ///< blue, green, red
};

/// The photograph of `card` (24-bit, as simulated); `outline` receives where the card's
/// corners (top left, top right, bottom right, bottom left) are in it.
BgrImage Photograph(const BgrImage& card, const PhotoShot& shot,
                    std::array<PhotoPoint, 4>* outline = nullptr);

/// A photograph without any card: the background with some shapes on it.
BgrImage PhotographWithoutCard(const PhotoShot& shot);

}  // namespace halvorn::testing
