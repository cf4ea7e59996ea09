#pragma once

#include <vector>

#include "calibration/card_layout.h"
#include "calibration/card_simulation.h"
#include "engine/lab_colour.h"

namespace halvorn {

/// Linear-light colours, three floats (red, green, blue) a pixel, rows top-down.
struct LinearImage {
    int width = 0;
    int height = 0;
    std::vector<float> rgb;

    float* Pixel(int x, int y) {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
    const float* Pixel(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

/*
 * Photograph and simulation are measured alike, on a grid of measuring cells each `grid` ×
 * `grid` card pixels (grid 1 when the photo shows the card with at least as many pixels as the
 * card has; coarser when it shows it with fewer, so that a measuring cell is about a photo
 * pixel). A patch's colour is a robust mean of its inner part: the patch less a fifth of its
 * side all round (the screen settles and a slightly misplaced card still hits the patch),
 * cut into blocks of about half a millimetre, each block's mean colour taken (the dots of the
 * screen average out inside it), and the mean of the block colours without the fifth that is
 * lowest and the fifth that is highest in each channel (dust, scratches, glare).
 */

/// The inner part of a patch in measuring cells of `grid` card pixels: the rectangle less a
/// fifth of its width and height on each side, cut to whole cells.
CardRect MeasuredArea(const CardRect& patch, int grid);

/// Side of the blocks, in measuring cells: about 0.5 mm at `dpi`, at least 1.
int BlockCells(float dpi, int grid);

/// The robust mean described above of `area` (in cells of `image`), blocks of `block` cells.
LinearRgb RobustMean(const LinearImage& image, const CardRect& area, int block);

/// Means of grid × grid pixels of a simulated image, as linear colours: cell (u, v) holds the
/// pixels [u × grid, (u + 1) × grid) × [v × grid, (v + 1) × grid) of the image (cut short at its
/// edges).
LinearImage LinearCells(const BgrImage& image, int grid);

}  // namespace halvorn
