#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/bitmap_record.h"

namespace halvorn {

/// An engraved image as the laser is to burn it, read from the top row down as it is shown.
/// The view does not own the pixels.
struct EngravingView {
    int width = 0;
    int height = 0;
    /// 1: one bit per pixel, most significant bit first; a clear bit is black (burned at full
    /// power), a set bit white (not burned), as the engine's 1-bit images hold them.
    /// 8: one byte per pixel, burned with the power (255 - value) / 255 (grey power).
    int bitsPerPixel = 1;
    const std::uint8_t* top = nullptr;  ///< first byte of the top row
    /// Bytes from one row to the row below it; negative for pixels stored bottom row first.
    std::ptrdiff_t stride = 0;
    bool flipHorizontal = false;  ///< burned mirrored left to right, as a flipped saved image
    bool flipVertical = false;    ///< burned upside down

    bool Valid() const {
        return width > 0 && height > 0 && top != nullptr &&
               (bitsPerPixel == 1 || bitsPerPixel == 8);
    }
};

/// The engraved file a final process leaves (a BMP of 1 or 8 bits per pixel, the negative
/// already made for reverse polarity): the image "Save Images..." exports, so that the G-code
/// burns exactly its black.
class EngravedFile {
  public:
    /// Reads the whole file; false when it cannot be read or is neither 1 nor 8 bits per pixel.
    bool Load(const std::string& path);
    /// The loaded image with the flips of the saved image; valid while this object lives.
    EngravingView View(bool flipHorizontal, bool flipVertical) const;

  private:
    BitmapRecord record_;
};

}  // namespace halvorn
