#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/imaging/imaging_types.h"

namespace halvorn {

/// Bytes that no longer change once made. The session, its views and the work that runs on
/// other threads share them without copying; whoever lets go of the last reference frees them.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

/// Takes `bytes` over (no copy).
SharedBytes ShareBytes(std::vector<std::uint8_t> bytes);

/// Pixels over shared bytes: `height` rows of `stride` bytes, top row first.
struct ImagePlane {
    SharedBytes bytes;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    PixelLayout layout = PixelLayout::Gray8;

    bool Empty() const { return !bytes || bytes->empty() || width <= 0 || height <= 0; }
    /// A view of the pixels; invalid when the plane is empty.
    PixelView View() const;
};

/// One image of a session as the views draw it: its pixels (Gray8, Bgra32 with alpha 255 or
/// Bgr24, never converted for drawing) and reduced copies for drawing far below 100 %.
///
/// Level k is 2^-k of the image, each side rounded up, each pixel the average of a 2 × 2 area
/// of level k − 1 (odd edges average what exists): rounded to nearest for grey, for colour the
/// mean of two vertical means, each rounded up (one vector instruction). A level exists when the
/// smaller side of the level before it is at least 64. Grey levels are Gray8, colour levels
/// Bgra32 with alpha 255, but the half-size level of a Bgr24 image, which stays Bgr24. Which
/// levels are kept is the caller's choice (ShownLevels).
struct ShownImage {
    struct Level {
        int shift = 0;  ///< 2^-shift of the image
        ImagePlane plane;
    };
    ImagePlane full;
    std::vector<Level> levels;  ///< in increasing shift; none when not asked for
};
using SharedShownImage = std::shared_ptr<const ShownImage>;

/// Which reduced levels a shown image keeps.
enum class ShownLevels {
    None,         ///< the image alone (nothing is drawn from it, or only at full size)
    FromHalf,     ///< every level from 1 on: a 1-bit engraving or a rendering of its dots shows
                  ///< its tone and no moiré at any zoom
    FromQuarter,  ///< the levels from 2 on, for a photograph: between 50 and 100 % it is drawn
                  ///< from the image itself, where smoothing alone shows no grain, and the
                  ///< half-size copy would add a third of the image's memory again
};

/// Buffers of the levels of an earlier image, in increasing shift, for the next one to write
/// over: levels of an image of the same size then take no fresh pages.
using LevelBuffers = std::vector<std::vector<std::uint8_t>>;

/// `full` with its reduced levels, made on the engine's threads (the same bytes for any number
/// of threads), taking their buffers from `recycled` while it has any. Null for an empty plane.
/// Mono1 is not a shown layout.
SharedShownImage MakeShownImage(ImagePlane full, ShownLevels levels,
                                LevelBuffers* recycled = nullptr);

/// Takes the buffers of `image` (its pixels into `pixels` when that is empty, its levels into
/// `levels` when that is empty) and lets go of it, when nobody else holds it or any of its
/// buffers; else leaves it as it is and returns false.
bool TakeBuffers(SharedShownImage& image, std::vector<std::uint8_t>& pixels, LevelBuffers& levels);

/// A tightly packed copy of `view` as a plane: Gray8 stays Gray8, Mono1 becomes Gray8 (0 and
/// 255), everything else Bgra32 with alpha 255. An empty plane for an invalid view.
ImagePlane CopyForShowing(const PixelView& view);

}  // namespace halvorn
